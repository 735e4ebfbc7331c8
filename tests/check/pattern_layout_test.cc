// The pattern area layout: block offsets in order of first use, shared blocks, block sizes,
// the 32768-byte limit, and one block per size for a file used at several sizes.
#include "check/pattern_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace zrk {
namespace {

// Patterns are zero-based file indexes. Check() narrows both sizes to 8 bits, so a case has to
// keep them within 0 to 255.
struct Char {
  std::int16_t pattern1, pattern2;
  int size_x, size_y;
};

// The state one file entry should end in. Width and height are the size of the file's first block;
// further sizes of the same file are expected as Extra entries.
struct File {
  std::int32_t offset;
  int width, height;
};

struct Offsets {
  int pattern1, pattern2;
};

// A block for a file that was already laid out at another size. {0, 16, 16, 768} means file index
// 0 has a second block of 16 x 16 at offset 768.
struct Extra {
  int file, width, height;
  std::int32_t offset;
};

struct Case {
  const char* name;
  std::vector<Char> chars;
  std::int16_t want_status;
  std::vector<File> want_files;  // all eight entries
  std::vector<Offsets> want_chars;
  std::vector<Extra> want_extra;
};

// Files that no character uses keep -1 and their probed size, 17 x 9 here.
constexpr File kUnused = {-1, 17, 9};

// Builds a resource set from the case, lays it out once and compares the status, the eight files,
// the characters and the extra blocks. The offsets are compared for status -1 as well, so a layout
// that passes the limit still has to be complete.
void Check(const Case& c) {
  SCOPED_TRACE(c.name);
  ResourceSet set;
  InitResourceSet(set);
  // A size that no case uses for a character. A file entry that the layout should leave alone is
  // recognised by still holding it afterwards.
  for (PatternFile& f : set.PatternFile) {
    f.Width = 17;
    f.Height = 9;
  }
  // Left over from an earlier layout; must not survive.
  set.ExtraBlocks.push_back({0, 1, 1, 999});
  set.Header.CharNo = static_cast<std::uint8_t>(c.chars.size());
  for (std::size_t j = 0; j < c.chars.size(); ++j) {
    set.PatternPair[j] = {c.chars[j].pattern1, c.chars[j].pattern2};
    set.Header.CharRecord[j].SizeX = static_cast<std::uint8_t>(c.chars[j].size_x);
    set.Header.CharRecord[j].SizeY = static_cast<std::uint8_t>(c.chars[j].size_y);
  }
  EXPECT_EQ(LayoutPatternArea(set), c.want_status);
  // ASSERT returns from Check() here, because the loop below indexes want_files up to 7 and a
  // shorter list would be read past its end.
  ASSERT_EQ(c.want_files.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE("file " + std::to_string(i + 1));
    EXPECT_EQ(set.PatternFile[i].DataOffset, c.want_files[i].offset);
    EXPECT_EQ(int{set.PatternFile[i].Width}, c.want_files[i].width);
    EXPECT_EQ(int{set.PatternFile[i].Height}, c.want_files[i].height);
  }
  for (std::size_t j = 0; j < c.want_chars.size(); ++j) {
    SCOPED_TRACE("char " + std::to_string(j + 1));
    const CharRecord& r = set.Header.CharRecord[j];
    EXPECT_EQ(r.Pattern1Offset, c.want_chars[j].pattern1);
    EXPECT_EQ(r.Pattern2Offset, c.want_chars[j].pattern2);
    // The current pattern has to start out as the first pattern, so it is compared with the same
    // expected offset.
    EXPECT_EQ(r.CurrentPatternOffset, c.want_chars[j].pattern1);
  }
  // The exact count also shows that the stale block at 999 is gone, and it keeps the indexes below
  // within both lists.
  ASSERT_EQ(set.ExtraBlocks.size(), c.want_extra.size());
  for (std::size_t k = 0; k < c.want_extra.size(); ++k) {
    SCOPED_TRACE("extra " + std::to_string(k));
    EXPECT_EQ(set.ExtraBlocks[k].File, c.want_extra[k].file);
    EXPECT_EQ(int{set.ExtraBlocks[k].Width}, c.want_extra[k].width);
    EXPECT_EQ(int{set.ExtraBlocks[k].Height}, c.want_extra[k].height);
    EXPECT_EQ(set.ExtraBlocks[k].DataOffset, c.want_extra[k].offset);
  }
}

// A block takes (width + 7) / 8 x height x 3 bytes. In the first-use case each 8 x 8 block is 24
// bytes: file index 4 comes first at 0, then 1 at 24, 0 at 48 and 6 at 72. File 4 is met again as
// a second pattern and keeps its offset 0.
TEST(LayoutPatternArea, OneSizePerFile) {
  const File u = kUnused;
  const Case cases[] = {
      {"one file for both patterns", {{0, 0, 32, 32}}, 0, {{0, 32, 32}, u, u, u, u, u, u, u}, {{0, 0}}, {}},
      // (20 + 7) / 8 = 3 bytes per row: 3 x 10 x 3 = 90 bytes.
      {"20 x 10 blocks are 90 bytes", {{0, 1, 20, 10}}, 0, {{0, 20, 10}, {90, 20, 10}, u, u, u, u, u, u},
       {{0, 90}}, {}},
      {"shared file between characters of one size", {{0, 1, 16, 16}, {1, 2, 16, 16}}, 0,
       {{0, 16, 16}, {96, 16, 16}, {192, 16, 16}, u, u, u, u, u}, {{0, 96}, {96, 192}}, {}},
      {"blocks in first-use order, not file order", {{4, 1, 8, 8}, {0, 4, 8, 8}, {6, 0, 8, 8}}, 0,
       {{48, 8, 8}, {24, 8, 8}, u, u, {0, 8, 8}, u, {72, 8, 8}, u}, {{0, 24}, {48, 0}, {72, 48}}, {}},
      {"second pattern first used as a later first pattern", {{0, 1, 8, 1}, {2, 3, 8, 1}, {3, 0, 8, 1}}, 0,
       {{0, 8, 1}, {3, 8, 1}, {6, 8, 1}, {9, 8, 1}, u, u, u, u}, {{0, 3}, {6, 9}, {9, 0}}, {}},
      {"zero-sized character", {{2, 2, 0, 0}, {3, 3, 8, 8}}, 0, {u, u, {0, 0, 0}, {0, 8, 8}, u, u, u, u},
       {{0, 0}, {0, 0}}, {}},
  };
  for (const Case& c : cases) Check(c);
}

// The sum of all blocks decides the status: 23622 + 9144 = 32766 passes, 23529 + 9240 = 32769
// gives -1. The expected offsets behind the limit show that the layout must not stop early.
TEST(LayoutPatternArea, AreaLimitIsTestedAtTheEnd) {
  const File u = kUnused;
  const Case cases[] = {
      {"255 x 255 with one file: 24480", {{0, 0, 255, 255}}, 0, {{0, 255, 255}, u, u, u, u, u, u, u},
       {{0, 0}}, {}},
      {"255 x 255 with two files: 48960", {{0, 1, 255, 255}}, -1,
       {{0, 255, 255}, {24480, 255, 255}, u, u, u, u, u, u}, {{0, 24480}}, {}},
      // 31 x 254 x 3 = 23622 and 12 x 254 x 3 = 9144.
      {"32766 fits", {{0, 0, 248, 254}, {1, 1, 96, 254}}, 0,
       {{0, 248, 254}, {23622, 96, 254}, u, u, u, u, u, u}, {{0, 0}, {23622, 23622}}, {}},
      // 31 x 253 x 3 = 23529 and 14 x 220 x 3 = 9240.
      {"32769 does not", {{0, 0, 248, 253}, {1, 1, 112, 220}}, -1,
       {{0, 248, 253}, {23529, 112, 220}, u, u, u, u, u, u}, {{0, 0}, {23529, 23529}}, {}},
      // The limit is passed by character 1; character 2 is still laid out behind it.
      {"later characters are laid out after the limit is passed",
       {{0, 1, 255, 255}, {2, 2, 8, 1}}, -1, {{0, 255, 255}, {24480, 255, 255}, {48960, 8, 1}, u, u, u, u, u},
       {{0, 24480}, {48960, 48960}}, {}},
  };
  for (const Case& c : cases) Check(c);
}

// The first size of a file stays in its PatternFile entry, and each further size goes to
// ExtraBlocks. In the second case the blocks follow at 0, 384, 768, 864, 960 and 1056; character 3
// gets a new block for file 1 but shares file 0's 16 x 16 block at 768.
TEST(LayoutPatternArea, FileUsedAtSeveralSizesGetsABlockPerSize) {
  const File u = kUnused;
  const Case cases[] = {
      // 32 x 32 blocks are 384 bytes, 16 x 16 blocks 96, 16 x 8 blocks 48.
      {"second size behind the blocks before it",
       {{0, 1, 32, 32}, {0, 2, 16, 16}}, 0, {{0, 32, 32}, {384, 32, 32}, {864, 16, 16}, u, u, u, u, u},
       {{0, 384}, {768, 864}}, {{0, 16, 16, 768}}},
      {"each (file, size) pair once, in order of first use",
       {{0, 1, 32, 32}, {0, 2, 16, 16}, {1, 0, 16, 16}, {0, 0, 16, 8}}, 0,
       {{0, 32, 32}, {384, 32, 32}, {864, 16, 16}, u, u, u, u, u},
       {{0, 384}, {768, 864}, {960, 768}, {1056, 1056}},
       {{0, 16, 16, 768}, {1, 16, 16, 960}, {0, 16, 8, 1056}}},
      {"same width, other height", {{3, 3, 16, 16}, {3, 3, 16, 8}}, 0, {u, u, u, {0, 16, 16}, u, u, u, u},
       {{0, 0}, {96, 96}}, {{3, 16, 8, 96}}},
      {"back to the first size", {{5, 5, 16, 16}, {5, 5, 8, 8}, {5, 5, 16, 16}}, 0,
       {u, u, u, u, u, {0, 16, 16}, u, u}, {{0, 0}, {96, 96}, {0, 0}}, {{5, 8, 8, 96}}},
      // 24480 for 255 x 255, then 24384 for 255 x 254: only one block each would fit.
      {"every block counts towards the limit", {{0, 0, 255, 255}, {0, 0, 255, 254}}, -1,
       {{0, 255, 255}, u, u, u, u, u, u, u}, {{0, 0}, {24480, 24480}}, {{0, 255, 254, 24480}}},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace
}  // namespace zrk
