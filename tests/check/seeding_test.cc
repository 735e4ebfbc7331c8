// Plane exchange (plane table and palette) and the first motion of every character, with
// scripted draws so that each value and the draw order are checked exactly.
#include "check/seeding.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "support/fixtures.h"
#include "support/test_support.h"

namespace zrk {
namespace {

using test::ScriptedRandom;

using Entries = std::array<std::uint16_t, 16>;

// The value -1 leaves plane table and palette alone, while 0, 1 and 2 pick a plane by its bit in a
// palette index. The exchange swaps that bit with bit 3. For plane B, entry 8 (binary 1000) takes
// old entry 1 (0001), so 0x101 lands there, and entry 9 has both bits set and stays 0x109. The
// lower entries with the plane's bit set (1, 3, 5, 7 for B) become 0 instead of taking the old
// upper ones.
TEST(SeedCharacters, PlaneExchangeMovesTablesAndPalette) {
  // A palette whose every entry is told apart: 0x100 + i.
  Entries start{};
  for (int i = 0; i < 16; ++i) start[i] = static_cast<std::uint16_t>(0x100 + i);
  struct Case {
    const char* name;
    std::int16_t plane;
    // Six little-endian words: three segments in the order B, R, G, then three offsets in the same
    // order. "00 A8" is 0xA800. The exchanged plane gets segment 0xE000 and offset 0, which is why
    // the G case also loses its 0x8000 in the last word.
    const char* table_hex;  // header bytes 70..81
    Entries palette;
  } cases[] = {
      {"none", -1, "00 A8 00 B0 00 B0 00 00 00 00 00 80", start},
      {"B", 0, "00 E0 00 B0 00 B0 00 00 00 00 00 80",
       {0x100, 0, 0x102, 0, 0x104, 0, 0x106, 0, 0x101, 0x109, 0x103, 0x10B, 0x105, 0x10D, 0x107, 0x10F}},
      {"R", 1, "00 A8 00 E0 00 B0 00 00 00 00 00 80",
       {0x100, 0x101, 0, 0, 0x104, 0x105, 0, 0, 0x102, 0x103, 0x10A, 0x10B, 0x106, 0x107, 0x10E, 0x10F}},
      {"G", 2, "00 A8 00 B0 00 E0 00 00 00 00 00 00",
       {0x100, 0x101, 0x102, 0x103, 0, 0, 0, 0, 0x104, 0x105, 0x106, 0x107, 0x10C, 0x10D, 0x10E, 0x10F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResourceSet set;
    InitResourceSet(set);
    set.Header.CharNo = 1;
    set.Header.SetPalet.Entry = start;
    set.XChangePlane = c.plane;
    ScriptedRandom random({0});
    SeedCharacters(set, random);
    const auto header = WriteHeaderBytes(set.Header);
    EXPECT_EQ(test::Hex(std::span(header).subspan(70, 12)), c.table_hex);
    EXPECT_EQ(set.Header.SetPalet.Entry, c.palette);
    // The exchange works on SetPalet alone, so RetPalet must still hold the defaults.
    EXPECT_EQ(set.Header.RetPalet.Entry, kDefaultPalette.Entry);
  }
}

// Each value is (q & mask) + addend, cut to 8 bits, and Speed is the sum of the two absolute
// velocities. With the highest draw q is 254, so mask 3 leaves 2 and addend -2 gives 0, while mask
// 63 leaves 62 and addend 1 gives a timer of 63.
TEST(SeedCharacters, MotionFromTheFirstParameterSet) {
  struct Case {
    const char* name;
    std::uint8_t mask_x, mask_y, time_mask;
    std::int8_t add_x, add_y;
    std::uint8_t time_add;
    std::vector<int> draws;  // VelocityX, VelocityY, MoveTimer
    // Velocities wrap as signed bytes, so 254 is read as -2. Speed and timer wrap as unsigned
    // ones: 8 + 127 stays 135, but 128 + 128 becomes 0.
    int velocity_x, velocity_y, speed, timer;
  } cases[] = {
      // q = 255 r / 32768: r 0 and 128 give 0, 129 gives 1, 32767 gives 254.
      {"defaults, lowest draws", 3, 3, 63, -2, -2, 1, {0, 128, 0}, -2, -2, 4, 1},
      {"defaults, highest draws", 3, 3, 63, -2, -2, 1, {32767, 32767, 32767}, 0, 0, 0, 63},
      {"defaults, q 1, 2, 3", 3, 3, 63, -2, -2, 1, {129, 258, 386}, -1, 0, 1, 4},
      {"mask 0 yields the addend", 0, 0, 0, 3, -3, 9, {32767, 12345, 777}, 3, -3, 6, 9},
      {"mask 255 stops at addend + 254", 255, 255, 255, 0, 0, 0, {32767, 32767, 32767}, -2, -2, 4, 254},
      {"mask 255 wraps past 127", 255, 255, 255, 10, 0, 10, {32767, 16384, 32767}, 8, 127, 135, 8},
      {"speed of -3 and 2", 0, 0, 63, -3, 2, 1, {0, 0, 0}, -3, 2, 5, 1},
      {"speed wraps", 0, 0, 0, -128, -128, 255, {0, 0, 0}, -128, -128, 0, 255},
      {"timer wraps", 0, 0, 255, 0, 0, 255, {0, 0, 129}, 0, 0, 0, 0},
      {"draw order", 255, 255, 255, 0, 0, 0, {1286, 2571, 3856}, 10, 20, 30, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResourceSet set;
    InitResourceSet(set);
    set.Header.CharNo = 1;
    CharRecord& r = set.Header.CharRecord[0];
    r.Move1MaskX = c.mask_x;
    r.Move1MaskY = c.mask_y;
    r.Move1TimeMask = c.time_mask;
    r.Move1AddX = c.add_x;
    r.Move1AddY = c.add_y;
    r.Move1TimeAdd = c.time_add;
    ScriptedRandom random(c.draws);
    SeedCharacters(set, random);
    // A mask of 0 makes a draw irrelevant to its result, yet the draw must still be taken.
    // Skipping it would shift every later value in the sequence.
    EXPECT_EQ(random.used, 3u);
    EXPECT_EQ(r.VelocityX, c.velocity_x);
    EXPECT_EQ(r.VelocityY, c.velocity_y);
    EXPECT_EQ(r.Speed, c.speed);
    EXPECT_EQ(r.MoveTimer, c.timer);
  }
}

// All masks are 0, so each result equals its addend whatever is drawn. Use of the second set would
// show as 50, 60, 110 and 70 instead of 1, 2, 3 and 3.
TEST(SeedCharacters, TheSecondParameterSetIsNotUsed) {
  ResourceSet set;
  InitResourceSet(set);
  set.Header.CharNo = 1;
  CharRecord& r = set.Header.CharRecord[0];
  r.Move1MaskX = r.Move1MaskY = r.Move1TimeMask = 0;
  r.Move1AddX = 1;
  r.Move1AddY = 2;
  r.Move1TimeAdd = 3;
  r.Move2MaskX = r.Move2MaskY = r.Move2TimeMask = 0;
  r.Move2AddX = 50;
  r.Move2AddY = 60;
  r.Move2TimeAdd = 70;
  ScriptedRandom random({0});
  SeedCharacters(set, random);
  EXPECT_EQ(r.VelocityX, 1);
  EXPECT_EQ(r.VelocityY, 2);
  EXPECT_EQ(r.Speed, 3);
  EXPECT_EQ(r.MoveTimer, 3);
}

TEST(SeedCharacters, OnlyTheFirstCharNoCharactersDrawInOrder) {
  for (int char_no : {1, 2, 4}) {
    SCOPED_TRACE(char_no);
    ResourceSet set;
    InitResourceSet(set);
    set.Header.CharNo = static_cast<std::uint8_t>(char_no);
    // All four records get the same parameters, including those beyond CharNo, so a record that
    // stays at 0 does so because it was not seeded.
    for (CharRecord& r : set.Header.CharRecord) {
      r.Move1MaskX = r.Move1MaskY = r.Move1TimeMask = 255;
      r.Move1AddX = r.Move1AddY = 0;
      r.Move1TimeAdd = 0;
    }
    // Draws giving q = 1, 2, 3, ... 12: character j takes 3j+1, 3j+2, 3j+3.
    std::vector<int> draws;
    // Rounds up to the smallest draw that yields q. For q = 1 this is 33022 / 255 = 129, and 128
    // would still give 0.
    for (int q = 1; q <= 12; ++q) draws.push_back((q * 32768 + 254) / 255);
    ScriptedRandom random(draws);
    SeedCharacters(set, random);
    EXPECT_EQ(random.used, 3u * char_no);
    for (int j = 0; j < 4; ++j) {
      SCOPED_TRACE(j);
      const CharRecord& r = set.Header.CharRecord[j];
      const bool seeded = j < char_no;
      EXPECT_EQ(r.VelocityX, seeded ? 3 * j + 1 : 0);
      EXPECT_EQ(r.VelocityY, seeded ? 3 * j + 2 : 0);
      // Speed adds the two velocities, (3j + 1) + (3j + 2) = 6j + 3. The last character, j = 3,
      // has 10 + 11 = 21.
      EXPECT_EQ(r.Speed, seeded ? 6 * j + 3 : 0);
      EXPECT_EQ(r.MoveTimer, seeded ? 3 * j + 3 : 0);
    }
  }
}

}  // namespace
}  // namespace zrk
