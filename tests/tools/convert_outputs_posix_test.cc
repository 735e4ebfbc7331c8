// convert writes a set whole or not at all: every image (and the preview, and with --into the
// script) is written before the first is put in place, and a link planted in the output
// folder is replaced, never written through.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/real_file_system.h"
#include "support/test_support.h"
#include "tools/tool_test_support.h"
#include "zrktool/cli/zrktool.h"

namespace zrk::tool {
namespace {

std::vector<std::uint8_t> Picture(std::uint8_t red) {
  return test::SimplePng(2, 1, test::kPngRgb, {red, 0, 0, 0, 0, 255});
}

TEST(ToolConvertOutputs, ASetIsWrittenWholeOrNotAtAll) {
  test::TempDir dir;
  const std::string top = dir.path().string() + "/";
  dir.Write("a.png", Picture(255));
  dir.Write("b.png", Picture(128));
  dir.Write("s.zrc", std::string("CharNo=1\n"));
  std::filesystem::create_directory(dir.path() / "art");
  const std::string old_a = "the old a.pck";
  dir.Write("art/a.pck", old_a);
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    std::string in_the_way;  // made a folder before the run
  } cases[] = {
      {"a folder in the way of the second image", {}, "art/b.pck"},
      {"a preview that cannot be written", {"--preview", top + "none/p.png"}, ""},
      {"into a script, a folder in the way of the second image", {"--into", top + "s.zrc"}, "art/b.pck"},
  };
  RealFileSystem fs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.in_the_way.empty()) std::filesystem::create_directory(dir.path() / c.in_the_way);
    std::vector<std::string> args = {"convert", top + "a.png", top + "b.png", "--format", "pck", "-o", top + "art"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    BufferConsole console;
    EXPECT_EQ(RunZrktool(args, fs, console), 1);
    EXPECT_EQ(console.out, "");
    EXPECT_NE(console.err.find("(nothing was written)"), std::string::npos) << console.err;
    const std::vector<std::uint8_t> a = dir.Read("art/a.pck");
    EXPECT_EQ(std::string(a.begin(), a.end()), old_a);
    const std::vector<std::uint8_t> script = dir.Read("s.zrc");
    EXPECT_EQ(std::string(script.begin(), script.end()), "CharNo=1\n");
    if (!c.in_the_way.empty()) std::filesystem::remove(dir.path() / c.in_the_way);
  }

  // A link in the folder is replaced by the image; what it led to stays.
  dir.Write("victim", std::string("kept"));
  std::filesystem::remove(dir.path() / "art/a.pck");
  std::filesystem::create_symlink("../victim", dir.path() / "art/a.pck");
  BufferConsole console;
  ASSERT_EQ(RunZrktool({"convert", top + "a.png", "--format", "pck", "-o", top + "art"}, fs, console), 0)
      << console.err;
  EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "art/a.pck"));
  EXPECT_FALSE(dir.Read("art/a.pck").empty());
  const std::vector<std::uint8_t> victim = dir.Read("victim");
  EXPECT_EQ(std::string(victim.begin(), victim.end()), "kept");
}

}  // namespace
}  // namespace zrk::tool

#endif  // ZRKTOOL_PATH
