// zrktool diff: equal files, one changed header field, one changed pixel, bytes outside
// every block, bad usage; the text and the JSON document.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include "platform/memory_file_system.h"
#include "support/test_support.h"
#include "tools/tool_test_support.h"
#include "zrktool/commands/diff_command.h"
#include "zrktool/cli/zrktool.h"

namespace zrk::tool {
namespace {

// One character of 12 x 4 (two bytes a row, four padding bits) with two patterns.
class ToolDiffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResourceSet set;
    InitResourceSet(set);
    set.Header.CharNo = set.Header.CharNoCopy = 1;
    CharRecord& c = set.Header.CharRecord[0];
    c.SizeX = 12;
    c.SizeY = 4;
    c.Pattern2Offset = 24;
    c.DispX = 100;
    c.DispY = 60;
    fs_.files["a.zrk"] = test::ResourceBytes(set, {test::BlockOf(test::RandomImage(12, 4, 1), 12, 4),
                                                   test::BlockOf(test::RandomImage(12, 4, 2), 12, 4)});
    fs_.files["b.zrk"] = fs_.files["a.zrk"];
  }

  int Diff(std::vector<std::string> extra, std::string& out) {
    std::vector<std::string> args = {"diff", "a.zrk", "b.zrk"};
    args.insert(args.end(), extra.begin(), extra.end());
    BufferConsole console;
    const int status = RunZrktool(args, fs_, console);
    out = console.out + console.err;
    return status;
  }

  std::vector<std::uint8_t>& B() { return fs_.files["b.zrk"]; }
  MemoryFileSystem fs_;
};

TEST_F(ToolDiffTest, EqualFiles) {
  std::string out;
  EXPECT_EQ(Diff({}, out), 0);
  EXPECT_EQ(out, "a.zrk and b.zrk are equal\n");
  EXPECT_EQ(Diff({"--json"}, out), 0);
  EXPECT_NE(out.find("\"equal\": true"), std::string::npos) << out;
}

TEST_F(ToolDiffTest, OneChangedHeaderField) {
  B()[146 + 14] = 0x2C;  // DispX 100 -> 300
  B()[146 + 15] = 0x01;
  std::string out;
  EXPECT_EQ(Diff({}, out), 1);
  EXPECT_EQ(out, "a.zrk and b.zrk differ: 1 header field, 0 patterns, 0 other\n  Char1 DispX: 100 -> 300\n");
  EXPECT_EQ(Diff({"--json"}, out), 1);
  EXPECT_NE(out.find("\"fields\": [\n    {\n      \"field\": \"Char1 DispX\",\n      \"a\": \"100\",\n"
                     "      \"b\": \"300\"\n    }\n  ],\n  \"blocks\": [],"),
            std::string::npos)
      << out;
}

TEST_F(ToolDiffTest, ChangedPixelsWithCountAndBox) {
  struct Case {
    std::string name;
    std::vector<std::size_t> bits;  // file offset * 8 + bit from the left
    std::string line;
  };
  // Pattern 2 starts at file offset 334; plane B rows are 2 bytes, plane R starts 8 bytes later.
  const std::vector<Case> cases = {
      {"one pixel", {(334 + 2 * 3) * 8 + 5},
       "  Char1 Pattern2 (offset 24, 12 x 4): 1 pixel differs in x 5..5, y 3..3\n"},
      {"two planes of one pixel and a padding bit",
       {(334 + 2) * 8 + 1, (334 + 8 + 2) * 8 + 1, (334 + 1) * 8 + 7},
       "  Char1 Pattern2 (offset 24, 12 x 4): 2 pixels differ in x 1..15, y 0..1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    B() = fs_.files["a.zrk"];
    for (std::size_t bit : c.bits) B()[bit / 8] ^= static_cast<std::uint8_t>(0x80 >> (bit % 8));
    std::string out;
    EXPECT_EQ(Diff({}, out), 1);
    EXPECT_EQ(out, "a.zrk and b.zrk differ: 0 header fields, 1 pattern, 0 other\n" + c.line);
  }
}

TEST_F(ToolDiffTest, BytesOutsideEveryBlockAndTheSize) {
  B().push_back(7);
  B().push_back(0);
  std::string out;
  EXPECT_EQ(Diff({}, out), 1);
  EXPECT_EQ(out,
            "a.zrk and b.zrk differ: 0 header fields, 0 patterns, 2 other\n"
            "  file size: 358 -> 360 bytes\n"
            "  2 pattern-area bytes outside the compared blocks differ, the first at file offset 358\n");
}

TEST_F(ToolDiffTest, BadUsageAndUnreadableFiles) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  fs_.files["short.zrk"] = {'Z', 'R', 'K'};
  for (const Case& c : std::vector<Case>{{{"diff", "a.zrk"}, 2},
                                         {{"diff", "a.zrk", "b.zrk", "c.zrk"}, 2},
                                         {{"diff", "a.zrk", "b.zrk", "--fast"}, 2},
                                         {{"diff", "a.zrk", "missing.zrk"}, 1},
                                         {{"diff", "short.zrk", "a.zrk"}, 1}}) {
    SCOPED_TRACE(c.args.size());
    BufferConsole console;
    EXPECT_EQ(RunZrktool(c.args, fs_, console), c.status);
    EXPECT_TRUE(console.out.empty());
    EXPECT_EQ(console.err.rfind("zrktool diff: ", 0), 0u) << console.err;
  }
}

}  // namespace
}  // namespace zrk::tool

#endif  // ZRKTOOL_PATH
