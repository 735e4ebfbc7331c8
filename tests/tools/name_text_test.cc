// File names in zrktool's text output: UTF-8 names as they are, CP932 names decoded, and
// control characters written out, wherever a name is printed.
#if defined(ZRKTOOL_PATH)

#include "zrktool/text/name_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/memory_file_system.h"
#include "support/test_support.h"
#include "tools/tool_test_support.h"
#include "zrktool/commands/diff_command.h"
#include "zrktool/commands/info_command.h"
#include "zrktool/commands/show_command.h"

namespace zrk::tool {
namespace {

// One table drives both tests below, so a case added here is checked in ShownName itself and in
// the output of info, diff and show.
struct NameCase {
  const char* name;
  // These bytes need not be valid UTF-8; they also serve as the key of the file in the in-memory
  // file system.
  std::string bytes;  // the name as the command line gives it
  std::string shown;  // as it shows in the text
};

const std::vector<NameCase>& NameCases() {
  // A name is taken as UTF-8 only as a whole: in C3 BD C4 the first two bytes form a valid pair,
  // but C4 has no byte following it, so all three are read as CP932. In 83 5C the second byte
  // belongs to the character and must not come out as a backslash. The C1 case splits its literal
  // because a hex escape would otherwise swallow the digit 2 after 9B.
  static const std::vector<NameCase> cases = {
      {"ASCII", "demo.zrk", "demo.zrk"},
      {"UTF-8", "\xE9\xAD\x9A.zrk", "\xE9\xAD\x9A.zrk"},  // 魚
      {"CP932", "\x8B\x9B\x82\xB3\x82\xA9\x82\xC8.zrk",
       "\xE9\xAD\x9A\xE3\x81\x95\xE3\x81\x8B\xE3\x81\xAA.zrk"},  // 魚さかな
      {"CP932 ending in 0x5C", "\x83\x5C.zrk", "\xE3\x82\xBD.zrk"},  // ソ
      {"CP932 half-width katakana", "\xC3\xBD\xC4.zrk", "\xEF\xBE\x83\xEF\xBD\xBD\xEF\xBE\x84.zrk"},  // ﾃｽﾄ
      {"a byte that starts nothing", "a\x80.zrk", "a\xEF\xBF\xBD.zrk"},
      {"an escape sequence", "\x1B[2J.zrk", "\\x1B[2J.zrk"},
      {"a line feed and a tab", "a\nb\tc.zrk", "a\\x0Ab\\x09c.zrk"},
      {"a C1 control in UTF-8", "\xC2\x9B" "2J.zrk", "\\u009B2J.zrk"},
      {"a control in a CP932 name", "\x83\x5C\x07.zrk", "\xE3\x82\xBD\\x07.zrk"},
  };
  return cases;
}

TEST(ShownName, IsUtf8AsItIsOtherwiseCp932WithControlsWrittenOut) {
  for (const NameCase& c : NameCases()) {
    SCOPED_TRACE(c.name);
    // Compared as hex so that a failure shows the exact bytes and sends no control characters to
    // the terminal.
    EXPECT_EQ(test::Hex(test::Bytes(ShownName(c.bytes))), test::Hex(test::Bytes(c.shown)));
  }
}

TEST(ShownName, IsWhatInfoDiffAndTheErrorsPrint) {
  std::ifstream in(std::filesystem::path(ZRK_SOURCE_DIR) / "tests/e2e/data/demo.zrk", std::ios::binary);
  const std::vector<std::uint8_t> demo{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A file that cannot be opened gives an empty vector, which stops the test here.
  ASSERT_GT(demo.size(), 310u);
  const std::string size = std::to_string(demo.size());
  for (const NameCase& c : NameCases()) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.files[c.bytes] = demo;
    fs.files["b.zrk"] = demo;
    const test::ToolRun info = test::RunIn(RunInfo, fs, {c.bytes});
    EXPECT_EQ(info.status, 0);
    // Only the first line is compared, with its line feed. Without a line feed, npos + 1 wraps to
    // 0 and the empty string fails the comparison.
    EXPECT_EQ(info.out.substr(0, info.out.find('\n') + 1), "file        " + c.shown + " (" + size + " bytes)\n");
    const test::ToolRun diff = test::RunIn(RunDiff, fs, {c.bytes, "b.zrk"});
    EXPECT_EQ(diff.status, 0);
    EXPECT_EQ(diff.out, c.shown + " and b.zrk are equal\n");
    // The x gives a name that is not in the file system; being ASCII, it leaves the decoding of
    // the other bytes unchanged.
    const test::ToolRun missing = test::RunIn(RunInfo, fs, {"x" + c.bytes});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "zrktool info: cannot open x" + c.shown + ": refused by the in-memory file system\n");
    // The name ends in .zrk, so show refuses it by its extension although the file exists.
    const test::ToolRun show = test::RunIn(RunShow, fs, {c.bytes, "-o", "o.png"});
    EXPECT_EQ(show.status, 1);
    EXPECT_EQ(show.err, "zrktool show: " + c.shown +
                            ": not an IG, PCK or MAG image: the name must end in .i_g, .pck or .mag\n");
  }
}

}  // namespace
}  // namespace zrk::tool

#endif  // ZRKTOOL_PATH
