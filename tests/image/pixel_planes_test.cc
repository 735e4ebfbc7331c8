// The conversions between colour numbers and plane bytes: hand-made rows with their planes
// written out, and every result checked against a pixel-by-pixel packing written here.
#include "image/pixel_planes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace zrk {
namespace {

using test::FromHex;
using test::Hex;

// Plane p of `colours`, bit by bit: pixel x in bit 7 - x % 8 of byte x / 8.
std::vector<std::uint8_t> PlaneBitByBit(const std::vector<std::uint8_t>& colours, int p) {
  // Rounds up to whole bytes: 9 pixels need 2 bytes, and an empty row needs none.
  std::vector<std::uint8_t> plane((colours.size() + 7) / 8, 0);
  for (std::size_t x = 0; x < colours.size(); ++x) {
    if ((colours[x] >> p) & 1) plane[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  return plane;
}

// A linear congruential generator: the same seed gives the same bytes, so a failure can be
// repeated. It takes the top byte of the state because the low bits of such a generator repeat
// after short periods.
std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(n);
  for (std::uint8_t& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return bytes;
}

// Packs `colours` into three rows between guard bytes, which must stay untouched.
struct Packed {
  std::string b, r, g;
  bool guards_kept = true;
};
// Each row of n bytes gets one guard byte on either side, so the rows lie n + 2 bytes apart. For 9
// pixels n is 2: the rows start at 1, 5 and 9, and the guards are at 0, 3, 4, 7, 8 and 11.
Packed Pack(const std::vector<std::uint8_t>& colours) {
  const int width = static_cast<int>(colours.size());
  const std::size_t n = (colours.size() + 7) / 8;
  // The row bytes start as 0xA5 too, so packing has to overwrite them whole; bits merely ORed in,
  // or unused bits not cleared, would show in the hex.
  std::vector<std::uint8_t> rows(3 * (n + 2), 0xA5);
  std::uint8_t* b = rows.data() + 1;
  PackPlaneRows(colours.data(), width, b, b + n + 2, b + 2 * (n + 2));
  Packed out;
  out.b = Hex({b, n});
  out.r = Hex({b + n + 2, n});
  out.g = Hex({b + 2 * (n + 2), n});
  for (std::size_t i = 0; i < 3; ++i) {
    out.guards_kept = out.guards_kept && rows[i * (n + 2)] == 0xA5 && rows[i * (n + 2) + n + 1] == 0xA5;
  }
  return out;
}

TEST(PixelPlanesTest, PacksRowsOfColourNumbers) {
  struct Case {
    const char* name;
    std::string colours;  // one byte per pixel, hex
    std::string b, r, g;
  };
  // Plane b takes bit 0 of each colour, r bit 1 and g bit 2, with the first pixel in the top bit.
  // In the last row the pixels 0F 03 06 give b 110, r 111 and g 101, hence C0, E0 and A0.
  const Case cases[] = {
      {"empty row", "", "", "", ""},
      {"one pixel of colour 1", "01", "80", "00", "00"},
      {"one pixel of each plane alone", "01 02 04", "80", "40", "20"},
      {"colour 7 in the last place of a byte", "00 00 00 00 00 00 00 07", "01", "01", "01"},
      {"bit 3 and above are not a plane", "08 F8 F0", "00", "00", "00"},
      {"colour 5 then 2, alternating", "05 02 05 02 05 02 05 02", "AA", "55", "AA"},
      {"a ninth pixel starts a byte whose other bits are 0", "00 00 00 00 00 00 00 00 07", "00 80", "00 80", "00 80"},
      {"each colour number once", "00 01 02 03 04 05 06 07", "55", "33", "0F"},
      {"a full byte, then three pixels", "07 07 07 07 07 07 07 07 0F 03 06", "FF C0", "FF E0", "FF A0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Packed got = Pack(FromHex(c.colours));
    EXPECT_EQ(got.b, c.b);
    EXPECT_EQ(got.r, c.r);
    EXPECT_EQ(got.g, c.g);
    EXPECT_TRUE(got.guards_kept);
  }
}

// The widths cover the empty row and every count of pixels left over in the last byte. The random
// colours also have bits above bit 2 set, which must not reach a plane.
TEST(PixelPlanesTest, PackingMatchesPixelByPixelForEveryWidth) {
  for (int width = 0; width <= 255; ++width) {
    SCOPED_TRACE("width " + std::to_string(width));
    const std::vector<std::uint8_t> colours = RandomBytes(static_cast<std::size_t>(width), 7u + width);
    const Packed got = Pack(colours);
    EXPECT_EQ(got.b, Hex(PlaneBitByBit(colours, 0)));
    EXPECT_EQ(got.r, Hex(PlaneBitByBit(colours, 1)));
    EXPECT_EQ(got.g, Hex(PlaneBitByBit(colours, 2)));
    EXPECT_TRUE(got.guards_kept);
  }
}

TEST(PixelPlanesTest, UnpacksWhatWasPackedForEveryWidth) {
  for (int width = 0; width <= 255; ++width) {
    SCOPED_TRACE("width " + std::to_string(width));
    std::vector<std::uint8_t> colours = RandomBytes(static_cast<std::size_t>(width), 99u + width);
    const std::size_t n = (colours.size() + 7) / 8;
    std::vector<std::uint8_t> planes(3 * n);
    PackPlaneRows(colours.data(), width, planes.data(), planes.data() + n, planes.data() + 2 * n);
    // A guard pixel behind the row must stay untouched.
    std::vector<std::uint8_t> back(colours.size() + 1, 0xEE);
    UnpackPlaneRows(planes.data(), planes.data() + n, planes.data() + 2 * n, width, back.data());
    // Three planes carry only bits 0 to 2, so the expected colours are cut down to those. This has
    // to happen before the guard value is appended, or 0xEE would become 6.
    for (std::uint8_t& c : colours) c &= 7;
    colours.push_back(0xEE);
    EXPECT_EQ(Hex(back), Hex(colours));
  }
}

TEST(PixelPlanesTest, UnpacksHandMadePlanes) {
  struct Case {
    const char* name;
    std::string b, r, g;
    int width;
    std::string colours;
  };
  // In the last row the ninth pixel is the top bit of each second byte: b has it set and r, with
  // 7F, does not, which gives colour 1. The seven set bits below it lie outside the width.
  const Case cases[] = {
      {"each plane on its own", "80", "40", "20", 3, "01 02 04"},
      {"all planes set", "FF", "FF", "FF", 8, "07 07 07 07 07 07 07 07"},
      {"each colour number once", "55", "33", "0F", 8, "00 01 02 03 04 05 06 07"},
      {"bits right of the width are not read", "FF FF", "00 7F", "00 00", 9, "01 01 01 01 01 01 01 01 01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> b = FromHex(c.b), r = FromHex(c.r), g = FromHex(c.g);
    // Filled with a value that is no colour number, so a pixel left unwritten shows up.
    std::vector<std::uint8_t> colours(static_cast<std::size_t>(c.width), 0xEE);
    UnpackPlaneRows(b.data(), r.data(), g.data(), c.width, colours.data());
    EXPECT_EQ(Hex(colours), c.colours);
  }
}

TEST(PixelPlanesTest, PairBitsGiveThePlanesOfBothPixels) {
  // Every pixel pair byte, against its two colour numbers packed one by one.
  for (int pair = 0; pair < 256; ++pair) {
    SCOPED_TRACE("pair " + std::to_string(pair));
    const std::uint32_t bits = PairPlaneBits(static_cast<std::uint8_t>(pair));
    for (int p = 0; p < 3; ++p) {
      // The high four bits of the pair are the left pixel and go to bit 1 of the plane's byte; the
      // right pixel goes to bit 0. Pair 0x52 gives 2, 1 and 2 for planes 0, 1 and 2, so the whole
      // value is 0x020102.
      const std::uint32_t want = ((static_cast<std::uint32_t>(pair) >> (4 + p) & 1) << 1) | (pair >> p & 1);
      EXPECT_EQ((bits >> (8 * p)) & 0xFF, want) << "plane " << p;
    }
    // Nothing may be set outside the two low bits of the three plane bytes, the top byte included.
    EXPECT_EQ(bits & ~0x030303u, 0u);
  }
}

TEST(PixelPlanesTest, FourPairBytesGiveThePlanesOfEightPixels) {
  const std::vector<std::uint8_t> pairs = RandomBytes(4 * 500, 3);
  for (std::size_t i = 0; i < pairs.size(); i += 4) {
    std::vector<std::uint8_t> colours;
    for (std::size_t k = 0; k < 4; ++k) {
      // The high half comes first because it is the left pixel. Bit 3 may be set in either half
      // and is ignored by the planes.
      colours.push_back(pairs[i + k] >> 4);
      colours.push_back(pairs[i + k] & 15);
    }
    const PlaneBytes got = PlanesOfPairs(&pairs[i]);
    // Plane 0 is the lowest byte of the result, plane 1 the next and plane 2 the third.
    const std::uint32_t want = PlaneBitByBit(colours, 0)[0] | (PlaneBitByBit(colours, 1)[0] << 8) |
                               (PlaneBitByBit(colours, 2)[0] << 16);
    ASSERT_EQ(got, want) << "pairs " << Hex({&pairs[i], 4});
  }
  // The pixels are 1 0 3 2 5 4 7 6: bit 0 gives AA, bit 1 gives 33 and bit 2 gives 0F.
  EXPECT_EQ(PlanesOfPairs(FromHex("10 32 54 76").data()), 0x0F33AAu);
}

}  // namespace
}  // namespace zrk
