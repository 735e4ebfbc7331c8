// zrktool refuses an output that is one of the command's inputs, by whatever name, symbolic
// link or hard link it is reached: the input stays as it was and nothing is left beside it.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/real_file_system.h"
#include "support/test_support.h"
#include "zrktool/cli/zrktool.h"

namespace zrk::tool {
namespace {

// A file that cannot be opened gives an empty vector, so callers must check for that before using
// the bytes.
std::vector<std::uint8_t> SourceFile(const char* relative) {
  std::ifstream in(std::filesystem::path(ZRK_SOURCE_DIR) / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ToolOutputIsInput, IsRefusedByAnyNameOrLink) {
  test::TempDir dir;
  // Joined as plain text, so a spelling such as "./r.zrk" reaches the command unchanged and can be
  // expected back in its message.
  const std::string top = dir.path().string() + "/";
  const std::vector<std::uint8_t> zrk = SourceFile("tests/e2e/data/demo.zrk");
  const std::vector<std::uint8_t> pck = SourceFile("examples/fish1.pck");
  ASSERT_FALSE(zrk.empty());
  ASSERT_FALSE(pck.empty());
  dir.Write("r.zrk", zrk);
  dir.Write("fish.pck", pck);
  // A relative target is resolved from the link's own folder. The links end in .png, so the
  // output's extension gives no ground for refusing them.
  std::filesystem::create_symlink("r.zrk", dir.path() / "link.png");
  // A hard link has no target to follow: only the identity of the file tells that both names are
  // one.
  std::filesystem::create_hard_link(dir.path() / "r.zrk", dir.path() / "hard.png");
  std::filesystem::create_symlink("fish.pck", dir.path() / "fish.png");
  // Taken after the links are made, so the later comparison catches a removed link as well as a
  // leftover file.
  const std::vector<std::string> names = dir.List();

  struct Case {
    std::vector<std::string> args;
    // The message must name the input as the command line gave it, even when the output is a link.
    std::string input;
  };
  const std::vector<Case> cases = {
      {{"render", top + "r.zrk", "-o", top + "r.zrk"}, "r.zrk"},
      {{"render", top + "r.zrk", "-o", top + "./r.zrk"}, "r.zrk"},
      {{"render", top + "r.zrk", "-o", top + "link.png"}, "r.zrk"},
      {{"render", top + "r.zrk", "-o", top + "hard.png"}, "r.zrk"},
      {{"render", top + "r.zrk", "--screen", "-o", top + "link.png"}, "r.zrk"},
      {{"show", top + "fish.pck", "-o", top + "fish.pck"}, "fish.pck"},
      {{"show", top + "fish.pck", "-o", top + "fish.png"}, "fish.pck"},
  };
  // The real file system is needed because the links exist only on disk.
  RealFileSystem fs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " -o " + c.args.back());
    BufferConsole console;
    EXPECT_EQ(RunZrktool(c.args, fs, console), 1);
    EXPECT_EQ(console.out, "");
    EXPECT_EQ(console.err, "zrktool " + c.args[0] + ": will not write " + c.args.back() + ": it is the input " +
                               top + c.input + " (nothing was written)\n");
    // The cases share one folder, so both inputs are checked after each run; damage from one case
    // would otherwise mislead the next.
    EXPECT_EQ(dir.Read("r.zrk"), zrk);
    EXPECT_EQ(dir.Read("fish.pck"), pck);
    EXPECT_EQ(dir.List(), names);
  }

  // Another name is written as usual.
  BufferConsole console;
  // The same render with an unused name succeeds, which shows that the refusals above come from
  // the output's identity and not from the file or the options.
  EXPECT_EQ(RunZrktool({"render", top + "r.zrk", "-o", top + "out.png"}, fs, console), 0) << console.err;
  EXPECT_FALSE(dir.Read("out.png").empty());
}

}  // namespace
}  // namespace zrk::tool

#endif  // ZRKTOOL_PATH
