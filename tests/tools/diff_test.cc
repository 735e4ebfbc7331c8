// zrktool diff: equal files, changed header fields, changed pixels (also in rows only the
// taller block has, and past the end of a cut file), bytes outside every block of one file,
// bad usage and trouble; the text and the JSON document.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include "platform/memory_file_system.h"
#include "support/test_support.h"
#include "tools/tool_test_support.h"
#include "zrktool/commands/diff_command.h"
#include "zrktool/cli/zrktool.h"

namespace zrk::tool {
namespace {

// A header of one character, 12 pixels wide (two bytes a row, four padding bits).
ResourceSet OneCharacter(int height, int pattern2_offset) {
  ResourceSet set;
  InitResourceSet(set);
  set.Header.CharNo = set.Header.CharNoCopy = 1;
  CharRecord& c = set.Header.CharRecord[0];
  c.SizeX = 12;
  c.SizeY = static_cast<std::uint8_t>(height);
  c.Pattern2Offset = static_cast<std::uint16_t>(pattern2_offset);
  return set;
}

// One character of 12 x 4 with two patterns.
class ToolDiffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResourceSet set = OneCharacter(4, 24);
    CharRecord& c = set.Header.CharRecord[0];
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
                                         {{"diff", "a.zrk", "missing.zrk"}, 2},
                                         {{"diff", "short.zrk", "a.zrk"}, 2}}) {
    SCOPED_TRACE(c.args.size());
    BufferConsole console;
    EXPECT_EQ(RunZrktool(c.args, fs_, console), c.status);
    EXPECT_TRUE(console.out.empty());
    EXPECT_EQ(console.err.rfind("zrktool diff: ", 0), 0u) << console.err;
  }
}

// Each header byte range shows under its own name, the plane table's and palettes' last
// entries included.
TEST_F(ToolDiffTest, EachHeaderFieldByItsName) {
  struct Case {
    std::size_t offset;
    std::uint8_t value;
    std::string line;
  };
  const std::vector<Case> cases = {
      {70, 0x12, "  PlaneSegment[B]: 0xA800 -> 0xA812\n"},
      {76, 0x10, "  PlaneOffset[B]: 0x0000 -> 0x0010\n"},
      {78, 0x10, "  PlaneOffset[R]: 0x0000 -> 0x0010\n"},
      {80, 0x10, "  PlaneOffset[G]: 0x8000 -> 0x8010\n"},
      {81, 0x00, "  PlaneOffset[G]: 0x8000 -> 0x0000\n"},
      {112, 0x0F, "  SetPalet[15]: 0x0CCC -> 0x0C0F\n"},
      {114, 0x01, "  RetPalet[0]: 0x0000 -> 0x0001\n"},
      {146 + 40, 0x01, "  Char1 reserved byte 40: 0x00 -> 0x01\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    B() = fs_.files["a.zrk"];
    B()[c.offset] = c.value;
    std::string out;
    EXPECT_EQ(Diff({}, out), 1);
    EXPECT_EQ(out, "a.zrk and b.zrk differ: 1 header field, 0 patterns, 0 other\n" + c.line);
  }
}

// Two files of one character whose blocks are each of one colour: pattern 1 (offset 0) all
// colour 1, pattern 2 (offset 24) all colour 2.
std::vector<std::uint8_t> PlainFile(int pattern2_offset) {
  return test::ResourceBytes(OneCharacter(4, pattern2_offset), {test::BlockOf(test::Picture(12, 4, std::vector<std::uint8_t>(48, 1)), 12, 4),
                                   test::BlockOf(test::Picture(12, 4, std::vector<std::uint8_t>(48, 2)), 12, 4)});
}

// B's pattern 2 points at pattern 1's block, so B's second block lies in no block of B, while
// A's pattern 2 reads it: a byte changed there is a loose byte, and the pattern compares the
// block at 24 in A with the one at 0 in B.
TEST_F(ToolDiffTest, BlocksAtDifferentOffsetsAndABlockOnlyOneFileReads) {
  fs_.files["a.zrk"] = PlainFile(24);
  B() = PlainFile(0);
  B()[310 + 24 + 5] ^= 0x01;
  std::string out;
  EXPECT_EQ(Diff({}, out), 1);
  EXPECT_EQ(out,
            "a.zrk and b.zrk differ: 1 header field, 1 pattern, 1 other\n"
            "  Char1 Pattern2Offset: 24 -> 0\n"
            "  Char1 Pattern2 (offset 24, 12 x 4 -> offset 0, 12 x 4): 48 pixels differ in x 0..11, y 0..3\n"
            "  1 pattern-area bytes outside the compared blocks differ, the first at file offset 339\n");
  EXPECT_EQ(Diff({"--json"}, out), 1);
  EXPECT_EQ(out,
            "{\n"
            "  \"a\": \"a.zrk\",\n"
            "  \"b\": \"b.zrk\",\n"
            "  \"equal\": false,\n"
            "  \"fields\": [\n"
            "    {\n"
            "      \"field\": \"Char1 Pattern2Offset\",\n"
            "      \"a\": \"24\",\n"
            "      \"b\": \"0\"\n"
            "    }\n"
            "  ],\n"
            "  \"blocks\": [\n"
            "    {\n"
            "      \"character\": 1,\n"
            "      \"pattern\": 2,\n"
            "      \"offset_a\": 24,\n"
            "      \"offset_b\": 0,\n"
            "      \"width_a\": 12,\n"
            "      \"height_a\": 4,\n"
            "      \"width_b\": 12,\n"
            "      \"height_b\": 4,\n"
            "      \"pixels\": 48,\n"
            "      \"box\": [\n"
            "        0,\n"
            "        0,\n"
            "        11,\n"
            "        3\n"
            "      ]\n"
            "    }\n"
            "  ],\n"
            "  \"other\": [\n"
            "    \"1 pattern-area bytes outside the compared blocks differ, the first at file offset 339\"\n"
            "  ]\n"
            "}\n");
}

// B's character is one row taller: the extra row exists only in B's block, and every pixel
// of it (the padding bits included) counts. Both patterns show the one block.
TEST_F(ToolDiffTest, TheExtraRowsOfTheTallerBlockCount) {
  const auto file = [](int height, const std::vector<std::uint8_t>& pixels) {
    return test::ResourceBytes(OneCharacter(height, 0), {test::BlockOf(test::Picture(12, height, pixels), 12, height)});
  };
  std::vector<std::uint8_t> taller(60, 1);
  std::fill(taller.begin() + 48, taller.end(), 0);
  fs_.files["a.zrk"] = file(4, std::vector<std::uint8_t>(48, 1));
  B() = file(5, taller);
  std::string out;
  EXPECT_EQ(Diff({}, out), 1);
  EXPECT_EQ(out,
            "a.zrk and b.zrk differ: 1 header field, 1 pattern, 2 other\n"
            "  Char1 SizeY: 4 -> 5\n"
            "  Char1 Pattern1 (offset 0, 12 x 4 -> offset 0, 12 x 5): 16 pixels differ in x 0..15, y 4..4\n"
            "  file size: 334 -> 340 bytes\n"
            "  6 pattern-area bytes outside the compared blocks differ, the first at file offset 334\n");
}

// A file cut inside its last block: the pixels whose bytes are gone differ, and nothing is
// read past the end (the bytes are held in a vector of exactly the file's size).
TEST_F(ToolDiffTest, AFileCutInsideABlockIsReadAsCut) {
  const std::vector<std::uint8_t> whole = PlainFile(24);
  const std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 5);
  ASSERT_EQ(cut.capacity(), cut.size());
  const ResourceDifferences d = DiffResources(InspectResource(whole), InspectResource(cut));
  EXPECT_EQ(DiffText("a.zrk", "b.zrk", d),
            "a.zrk and b.zrk differ: 0 header fields, 1 pattern, 2 other\n"
            "  Char1 Pattern2 (offset 24, 12 x 4): 40 pixels differ in x 0..15, y 1..3\n"
            "  file size: 358 -> 353 bytes\n"
            "  5 pattern-area bytes outside the compared blocks differ, the first at file offset 353\n");
}

}  // namespace
}  // namespace zrk::tool

#endif  // ZRKTOOL_PATH
