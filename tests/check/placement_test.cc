// The placement check: count and time, display bands, given positions, the overlap
// rectangle, and positions drawn at random (their exact draws, and over many seeds).
#include "check/placement.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/messages.h"
#include "support/fixtures.h"
#include "support/test_support.h"

namespace zrk {
namespace {

using test::ScriptedRandom;

// Counts the draws of another source.
class CountingRandom final : public RandomSource {
 public:
  // Keeps a reference only, so the inner source must live as long as this object.
  explicit CountingRandom(RandomSource& inner) : inner_(inner) {}
  int Next() override {
    // Counts calls and passes the value on unchanged, so the placement runs exactly as it would
    // with the inner source.
    ++used;
    return inner_.Next();
  }
  std::size_t used = 0;

 private:
  RandomSource& inner_;
};

// A negative disp_x asks for a drawn position. The cases write -100 for it, and the record really
// holds that value until the character is placed.
struct Char {
  int size_x, size_y;
  int disp_x, disp_y;
  // The band used by cases that list just four values. With a height of 32 it allows a given DispY
  // from 48 to 368.
  int min_y = 48, max_y = 400;
};

// Fills the records in list order and takes CharNo from the list's length. The sizes are narrowed
// to 8 bits and the coordinates to signed 16 bits, so -100 is kept.
ResourceSet SetOf(const std::vector<Char>& chars) {
  ResourceSet set;
  InitResourceSet(set);
  set.Header.CharNo = static_cast<std::uint8_t>(chars.size());
  for (std::size_t j = 0; j < chars.size(); ++j) {
    CharRecord& r = set.Header.CharRecord[j];
    r.SizeX = static_cast<std::uint8_t>(chars[j].size_x);
    r.SizeY = static_cast<std::uint8_t>(chars[j].size_y);
    r.DispX = static_cast<std::int16_t>(chars[j].disp_x);
    r.DispY = static_cast<std::int16_t>(chars[j].disp_y);
    r.DispMinY = static_cast<std::int16_t>(chars[j].min_y);
    r.DispMaxY = static_cast<std::int16_t>(chars[j].max_y);
  }
  return set;
}

// The count is tested before anything else. A Time of 10 would otherwise be raised to 60, and the
// unchanged 10 together with the absence of draws shows that the check ended at once.
TEST(CheckPlacement, CharNoOutsideOneToFour) {
  for (int char_no : {0, 5}) {
    SCOPED_TRACE(char_no);
    ResourceSet set = SetOf({});
    set.Header.CharNo = static_cast<std::uint8_t>(char_no);
    set.Header.Time = 10;
    ScriptedRandom random({0});
    BufferConsole console;
    EXPECT_EQ(CheckPlacement(set, random, console), -1);
    EXPECT_EQ(console.out, msg::CharNoMissing());
    // "Error : CharNo の設定を忘れています\n"
    EXPECT_EQ(test::Hex(test::Bytes(console.out)),
              "45 72 72 6F 72 20 3A 20 43 68 61 72 4E 6F 20 82 CC 90 DD 92 E8 82 F0 96 59 82 EA 82 C4 82 "
              "A2 82 DC 82 B7 0A");
    EXPECT_EQ(set.Header.Time, 10);
    EXPECT_EQ(random.used, 0u);
  }
}

// 59 is raised and 60 is not, and the raised value has to reach TimeCopy as well. It is a warning
// only, so the status stays 0.
TEST(CheckPlacement, SmallTimeIsRaisedTo60WithAWarning) {
  struct Case {
    int time;
    bool warns;
    int want;
  } cases[] = {{1, true, 60}, {59, true, 60}, {60, false, 60}, {61, false, 61}, {65535, false, 65535}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    // A single character on the top line of its band, which passes every other check, so any
    // output must come from the time.
    ResourceSet set = SetOf({{32, 32, 0, 48}});
    set.Header.Time = set.Header.TimeCopy = static_cast<std::uint16_t>(c.time);
    ScriptedRandom random({0});
    BufferConsole console;
    EXPECT_EQ(CheckPlacement(set, random, console), 0);
    EXPECT_EQ(console.out, c.warns ? msg::TimeTooSmall() : "");
    if (c.warns) {
      // "Warning : Time の値が非常に小さい、気を付けましょう\n"
      EXPECT_EQ(test::Hex(test::Bytes(console.out)),
                "57 61 72 6E 69 6E 67 20 3A 20 54 69 6D 65 20 82 CC 92 6C 82 AA 94 F1 8F ED 82 C9 8F AC 82 "
                "B3 82 A2 81 41 8B 43 82 F0 95 74 82 AF 82 DC 82 B5 82 E5 82 A4 0A");
    }
    EXPECT_EQ(set.Header.Time, c.want);
    EXPECT_EQ(set.Header.TimeCopy, c.want);
  }
}

// One character at a time against its band and the range of a given DispY.
TEST(CheckPlacement, BandAndGivenLine) {
  // The band needs DispMaxY - DispMinY >= SizeY + 16: for height 32, 48 to 96 is just enough and
  // 48 to 95 is one short. A given DispY may run from DispMinY to DispMaxY - SizeY, here 48 to 400
  // - 32 = 368.
  struct Case {
    const char* name;
    Char c;
    std::string want;
    const char* want_hex;
  };
  const Case cases[] = {
      {"band exactly SizeY + 16", {32, 32, 0, 48, 48, 96}, "", nullptr},
      {"band one line short", {32, 32, 0, 48, 48, 95}, msg::BandTooNarrow(1),
       // "Error : Char1 DispMinY～DispMaxY間が狭すぎます\n", the '～' as 81 60.
       "45 72 72 6F 72 20 3A 20 43 68 61 72 31 20 44 69 73 70 4D 69 6E 59 81 60 44 69 73 70 4D 61 78 59 "
       "8A D4 82 AA 8B B7 82 B7 82 AC 82 DC 82 B7 0A"},
      {"bottom above top", {0, 0, 0, 300, 300, 100}, msg::BandTooNarrow(1), nullptr},
      {"a drawn position is tested too", {32, 32, -100, -100, 48, 95}, msg::BandTooNarrow(1), nullptr},
      {"top of the band", {32, 32, 0, 48}, "", nullptr},
      {"lowest line", {32, 32, 0, 368}, "", nullptr},
      {"above the band", {32, 32, 0, 47}, msg::DispYOutOfRange(1),
       // "Error : Char1DispY が表示範囲を越えてます\n"
       "45 72 72 6F 72 20 3A 20 43 68 61 72 31 44 69 73 70 59 20 82 AA 95 5C 8E A6 94 CD 88 CD 82 F0 89 "
       "7A 82 A6 82 C4 82 DC 82 B7 0A"},
      {"below the band", {32, 32, 0, 369}, msg::DispYOutOfRange(1), nullptr},
      {"DispX given, DispY not", {32, 32, 100, -100}, msg::DispYOutOfRange(1), nullptr},
      {"DispX 640 has no horizontal bound", {255, 32, 640, 100}, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResourceSet set = SetOf({c.c});
    ScriptedRandom random({0});
    BufferConsole console;
    EXPECT_EQ(CheckPlacement(set, random, console), c.want.empty() ? 0 : -1);
    EXPECT_EQ(console.out, c.want);
    if (c.want_hex) {
      EXPECT_EQ(test::Hex(test::Bytes(console.out)), c.want_hex);
    }
    // A given position must come through unchanged, also when it is refused. Drawn positions are
    // left out because the check may replace them.
    if (c.c.disp_x >= 0) {
      EXPECT_EQ(set.Header.CharRecord[0].DispX, c.c.disp_x);
      EXPECT_EQ(set.Header.CharRecord[0].DispY, c.c.disp_y);
    }
  }
}

TEST(CharsOverlap, RectanglesWithTheSevenColumnMargin) {
  struct Case {
    const char* name;
    Char a, b;
    bool overlap;
  } cases[] = {
      {"39 columns apart", {32, 32, 0, 48}, {32, 32, 39, 48}, false},
      {"38 columns apart", {32, 32, 0, 48}, {32, 32, 38, 48}, true},
      {"lines touch", {32, 32, 0, 48}, {32, 32, 0, 80}, false},
      {"one line shared", {32, 32, 0, 48}, {32, 32, 0, 79}, true},
      {"same place", {8, 8, 100, 100}, {8, 8, 100, 100}, true},
      {"narrow inside wide", {200, 100, 0, 100}, {1, 1, 150, 150}, true},
      {"zero-sized still has the margin", {0, 1, 10, 10}, {0, 1, 16, 10}, true},
      {"zero-sized, 7 apart", {0, 1, 10, 10}, {0, 1, 17, 10}, false},
      {"zero height on the other's top line", {32, 0, 0, 48}, {32, 32, 0, 48}, false},
      {"-100,-100 reaches column 26", {120, 120, -100, -100}, {32, 32, 26, 19}, true},
      {"-100,-100 stops before column 27", {120, 120, -100, -100}, {32, 32, 27, 0}, false},
      {"-100,-100 stops before line 20", {120, 120, -100, -100}, {32, 32, 0, 20}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ResourceSet set = SetOf({c.a, c.b});
    // Asked from both sides, since the margin lies on the right only and the answer must not
    // depend on which character is tested.
    EXPECT_EQ(CharsOverlap(set, 0), c.overlap ? -1 : 0);
    EXPECT_EQ(CharsOverlap(set, 1), c.overlap ? -1 : 0);
  }
}

// Characters 1 and 3 share a place. Lowering CharNo to 2 takes the third out of the comparison
// although its record is still filled in.
TEST(CharsOverlap, OnlyTheFirstCharNoCharactersTakePart) {
  ResourceSet set = SetOf({{32, 32, 0, 48}, {32, 32, 200, 48}, {32, 32, 0, 48}});
  EXPECT_EQ(CharsOverlap(set, 0), -1);
  set.Header.CharNo = 2;
  EXPECT_EQ(CharsOverlap(set, 0), 0);
  EXPECT_EQ(CharsOverlap(set, 1), 0);
}

// Characters are checked in order against all others, placed or not. One still waiting at -100,
// -100 with size 120 covers columns up to 26 and lines up to 19, so a first character at 26, 0 is
// refused and one at 27, 0 passes.
TEST(CheckPlacement, GivenPositionsAgainstEachOther) {
  struct Case {
    const char* name;
    std::vector<Char> chars;
    std::vector<int> draws;
    std::string want;
    const char* want_hex;
  };
  const Case cases[] = {
      {"apart", {{32, 32, 0, 48}, {32, 32, 39, 48}}, {0}, "", nullptr},
      // Every given position is in place from the start, so the first of the two reports.
      {"38 apart", {{32, 32, 0, 48}, {32, 32, 38, 48}}, {0}, msg::CharsOverlap(1),
       // "Error : Char1が他のキャラクターと重なっています\n"
       "45 72 72 6F 72 20 3A 20 43 68 61 72 31 82 AA 91 BC 82 CC 83 4C 83 83 83 89 83 4E 83 5E 81 5B 82 "
       "C6 8F 64 82 C8 82 C1 82 C4 82 A2 82 DC 82 B7 0A"},
      {"second and third overlap", {{32, 32, 0, 48}, {32, 32, 200, 48}, {32, 32, 230, 60}}, {0},
       msg::CharsOverlap(2), nullptr},
      {"touching lines", {{32, 32, 0, 48}, {32, 32, 0, 80}}, {0}, "", nullptr},
      // The later character still holds -100, -100 while the first is checked.
      {"first overlaps a later one still at -100,-100",
       {{32, 32, 26, 0, 0, 400}, {120, 120, -100, -100, 0, 400}}, {32767}, msg::CharsOverlap(1), nullptr},
      {"first clear of a later one at -100,-100",
       {{32, 32, 27, 0, 0, 400}, {120, 120, -100, -100, 0, 400}}, {32767}, "", nullptr},
      {"later one waiting at its given DispY",
       {{32, 32, 0, 0, 0, 400}, {120, 120, -100, 300, 0, 400}}, {32767}, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResourceSet set = SetOf(c.chars);
    ScriptedRandom random(c.draws);
    BufferConsole console;
    EXPECT_EQ(CheckPlacement(set, random, console), c.want.empty() ? 0 : -1);
    EXPECT_EQ(console.out, c.want);
    if (c.want_hex) {
      EXPECT_EQ(test::Hex(test::Bytes(console.out)), c.want_hex);
    }
  }
}

TEST(CheckPlacement, DrawnPositionsUseTwoDrawsPerAttempt) {
  struct Case {
    const char* name;
    std::vector<Char> chars;
    std::vector<int> draws;
    std::size_t want_used;
    std::vector<std::pair<int, int>> want;  // DispX, DispY of every character
  };
  const Case cases[] = {
      // DispX = 640 r1 / 32768; DispY = 48 + 320 r2 / 32768 for the band 48..400 and SizeY 32.
      {"lowest draws", {{32, 32, -100, -100}}, {0, 0}, 2, {{0, 48}}},
      {"highest draws", {{32, 32, -100, -100}}, {32767, 32767}, 2, {{639, 367}}},
      {"DispX first, DispY second", {{32, 32, -100, -100}}, {16384, 1024}, 2, {{320, 58}}},
      {"given DispY is replaced", {{32, 32, -100, 200}}, {51, 103}, 2, {{0, 49}}},
      {"narrow band", {{10, 10, -100, -100, 100, 126}}, {1000, 32767}, 2, {{19, 115}}},
      // The first attempt lands on character 1 at (100, 100); the second is free.
      {"overlap draws again",
       {{32, 32, 100, 100}, {32, 32, -100, -100}},
       {5120, 8192, 5120, 24576},
       4,
       {{100, 100}, {100, 288}}},
      {"a later given position is avoided",
       {{32, 32, -100, -100}, {32, 32, 0, 48}},
       {0, 0, 32767, 32767},
       4,
       {{639, 367}, {0, 48}}},
      {"only drawn characters draw, in order",
       {{16, 16, -100, -100}, {16, 16, 600, 380}, {16, 16, -100, -100}},
       {0, 0, 8192, 32767},
       4,
       {{0, 48}, {600, 380}, {160, 383}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResourceSet set = SetOf(c.chars);
    ScriptedRandom random(c.draws);
    BufferConsole console;
    EXPECT_EQ(CheckPlacement(set, random, console), 0);
    EXPECT_EQ(console.out, "");
    // The number of draws shows that a given position takes none and that a repeated attempt draws
    // both coordinates again.
    EXPECT_EQ(random.used, c.want_used);
    for (std::size_t j = 0; j < c.want.size(); ++j) {
      SCOPED_TRACE(j);
      EXPECT_EQ(set.Header.CharRecord[j].DispX, c.want[j].first);
      EXPECT_EQ(set.Header.CharRecord[j].DispY, c.want[j].second);
    }
  }
}

TEST(CheckPlacement, NoFreePositionEndsAfterTheAttemptLimit) {
  // Three wide characters side by side cover every column a drawn position can take, on
  // every line that the fourth character's 16-line band offers.
  ResourceSet set = SetOf({{255, 100, 0, 100, 100, 216},
                           {255, 100, 262, 100, 100, 216},
                           {255, 100, 524, 100, 100, 216},
                           {1, 10, -100, -100, 100, 126}});
  // The seed does not matter for the result, since no drawn position can be free.
  CRandom source(12345);
  CountingRandom random(source);
  BufferConsole console;
  EXPECT_EQ(CheckPlacement(set, random, console), -1);
  EXPECT_EQ(console.out, msg::NoFreePosition(4));
  // "Error : Char4の配置場所が見つかりません\n"
  EXPECT_EQ(test::Hex(test::Bytes(console.out)),
            "45 72 72 6F 72 20 3A 20 43 68 61 72 34 82 CC 94 7A 92 75 8F EA 8F 8A 82 AA 8C A9 82 C2 82 A9 "
            "82 E8 82 DC 82 B9 82 F1 0A");
  // Two draws for each of the 10000 attempts, 20000 in all: the search must neither stop early nor
  // try once more.
  EXPECT_EQ(random.used, 2u * kMaxPlacementAttempts);
  // Pins the limit itself, because the line above would hold for any value of the constant.
  EXPECT_EQ(kMaxPlacementAttempts, 10000);
}

TEST(CheckPlacement, FreePositionFoundOnTheLastAttempt) {
  // Every attempt but the last lands on character 1.
  std::vector<int> draws(2 * kMaxPlacementAttempts - 2, 0);
  // The 19998 zeros make 9999 attempts at (0, 48). This last pair gives DispX 639 and DispY 48,
  // clear of character 1, so a limit that is one too low would fail here.
  draws.push_back(32767);
  draws.push_back(0);
  ResourceSet set = SetOf({{32, 32, 0, 48}, {32, 32, -100, -100}});
  ScriptedRandom random(draws);
  BufferConsole console;
  EXPECT_EQ(CheckPlacement(set, random, console), 0);
  EXPECT_EQ(console.out, "");
  EXPECT_EQ(set.Header.CharRecord[1].DispX, 639);
  // All 20000 draws have been used, so the position really came from the last attempt.
  EXPECT_EQ(random.used, draws.size());
}

// Whether two characters' rectangles meet, written out here on its own.
bool Meet(const CharRecord& a, const CharRecord& b) {
  // The margin of 7 is added on the right of each rectangle only. The comparisons below are
  // strict, so rectangles that just touch do not meet.
  const int ax1 = a.DispX + a.SizeX + 7, bx1 = b.DispX + b.SizeX + 7;
  const int ay1 = a.DispY + a.SizeY, by1 = b.DispY + b.SizeY;
  return a.DispX < bx1 && b.DispX < ax1 && a.DispY < by1 && b.DispY < ay1;
}

// A mix of drawn characters and one given position. The second character's DispY of 250 lies
// outside its band 0 to 200 but is replaced along with DispX. The fourth has the narrowest band
// allowed, 333 - 300 = 17 + 16.
TEST(CheckPlacement, DrawnPositionsLieInTheirBandAndOverlapNothing) {
  const std::vector<Char> chars = {{120, 64, -100, -100, 48, 400},
                                   {64, 100, -100, 250, 0, 200},
                                   {200, 32, 300, 200, 48, 400},
                                   {33, 17, -100, -100, 300, 333}};
  for (std::uint32_t seed = 0; seed < 2000; ++seed) {
    SCOPED_TRACE(seed);
    ResourceSet set = SetOf(chars);
    CRandom random(seed);
    BufferConsole console;
    // ASSERT ends the whole test at the first seed that fails, and the trace above names that
    // seed.
    ASSERT_EQ(CheckPlacement(set, random, console), 0);
    ASSERT_EQ(console.out, "");
    for (int j = 0; j < 4; ++j) {
      const CharRecord& r = set.Header.CharRecord[j];
      if (chars[j].disp_x < 0) {
        EXPECT_GE(r.DispX, 0);
        EXPECT_LE(r.DispX, 639);
        EXPECT_GE(r.DispY, r.DispMinY);
        // A drawn line stays one short of what a given DispY may be: 400 - 64 - 1 = 335 for the
        // first character, because the draw is scaled to less than the full range.
        EXPECT_LE(r.DispY, r.DispMaxY - r.SizeY - 1);
      }
      // Starting at j + 1 compares each pair once, which is enough because Meet() gives the same
      // answer both ways round.
      for (int k = j + 1; k < 4; ++k) EXPECT_FALSE(Meet(r, set.Header.CharRecord[k])) << j << " " << k;
    }
  }
}

}  // namespace
}  // namespace zrk
