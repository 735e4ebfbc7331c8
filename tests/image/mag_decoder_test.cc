// The MAG decoder on hand-made streams (literals, every copy position, flag sharing and
// persistence, bytes past the end, alignment and clipping) and on real MAG files whose
// header-edited variants share their stream data.
#include "image/mag_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "image/mag_encoder.h"
#include "support/fixtures.h"
#include "support/test_support.h"
#include "platform/real_file_system.h"
#include "platform/memory_file_system.h"

namespace zrk {
namespace {

using test::Hex;

// A MAG file put together by hand: a short comment, the header with the given edges, a
// zero palette, then the three streams in `order` (A flag A, B flag B, P pixels).
struct HandMag {
  int x1 = 0, y1 = 0, x2 = 7, y2 = 0;
  std::vector<std::uint8_t> flag_a, flag_b, pixels;
  std::string order = "ABP";
};

std::vector<std::uint8_t> Build(const HandMag& m) {
  std::vector<std::uint8_t> f = {'M', 'A', 'K', 'I', '0', '2', ' ', ' ', 'h', 'a', 'n', 'd', 0x1A};
  std::uint8_t h[32] = {};
  PutU16Le(h + 4, static_cast<std::uint16_t>(m.x1));
  PutU16Le(h + 6, static_cast<std::uint16_t>(m.y1));
  PutU16Le(h + 8, static_cast<std::uint16_t>(m.x2));
  PutU16Le(h + 10, static_cast<std::uint16_t>(m.y2));
  std::uint32_t at = 80;
  std::vector<std::uint8_t> streams;
  for (char c : m.order) {
    const std::vector<std::uint8_t>& s = c == 'A' ? m.flag_a : c == 'B' ? m.flag_b : m.pixels;
    PutU32Le(h + (c == 'A' ? 12 : c == 'B' ? 16 : 24), at);
    streams.insert(streams.end(), s.begin(), s.end());
    at += static_cast<std::uint32_t>(s.size());
  }
  f.insert(f.end(), h, h + 32);
  f.insert(f.end(), 48, 0);
  f.insert(f.end(), streams.begin(), streams.end());
  return f;
}

struct Decoded {
  std::int16_t status = 0;
  std::vector<std::uint8_t> block;  // what was appended
  std::string out, err;
};

// Converts `file`, stored as x.mag, into a width x height block.
Decoded Decode(const std::vector<std::uint8_t>& file, int width, int height) {
  test::Conversion r = test::Convert(ConvertMag, file, width, height, "x.mag", "x.mag");
  return {r.status, r.block, r.out, r.err};
}

// A picture whose 4-pixel units (counted from x = 0) all differ in their low three bits;
// some pixels also carry bit 3, which the block drops.
IndexedImage UnitImage(int width, int height) {
  IndexedImage img;
  img.width = width;
  img.height = height;
  img.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int id = y * (width / 4) + x / 4 + 1;
      const int colour = (id >> (3 * (3 - x % 4))) & 7;
      img.pixels[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint8_t>(colour | ((x + y) % 3 == 0 ? 8 : 0));
    }
  }
  return img;
}

std::uint8_t& Px(IndexedImage& img, int x, int y) {
  return img.pixels[static_cast<std::size_t>(y) * img.width + x];
}

// Appends the two literal bytes of unit u of row y.
void PushUnit(std::vector<std::uint8_t>& pixels, const IndexedImage& img, int y, int u) {
  pixels.push_back(static_cast<std::uint8_t>(img.At(4 * u, y) << 4 | img.At(4 * u + 1, y)));
  pixels.push_back(static_cast<std::uint8_t>(img.At(4 * u + 2, y) << 4 | img.At(4 * u + 3, y)));
}

// Unit u of row y gets the pixels of unit su of row sy, or 0 when sy is negative.
void CopyUnit(IndexedImage& img, int y, int u, int sy, int su) {
  for (int i = 0; i < 4; ++i) Px(img, 4 * u + i, y) = sy < 0 ? 0 : img.At(4 * su + i, sy);
}

// n units left and d lines up for each flag value.
struct Source {
  int flag, n, d;
};
constexpr Source kSources[] = {{1, 1, 0},  {2, 2, 0},  {3, 4, 0},  {4, 0, 1},  {5, 1, 1},
                               {6, 0, 2},  {7, 1, 2},  {8, 2, 2},  {9, 0, 4},  {10, 1, 4},
                               {11, 2, 4}, {12, 0, 8}, {13, 1, 8}, {14, 2, 8}, {15, 0, 16}};

TEST(MagDecoderTest, LiteralPixels) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> pixels;
    std::string want;  // planes B, R, G of an 8 x 1 block
  };
  const Case cases[] = {
      {"1 2 3 4 in the left unit", {0x12, 0x34, 0x00, 0x00}, "A0 60 10"},
      {"1 2 3 4 in the right unit", {0x00, 0x00, 0x12, 0x34}, "0A 06 01"},
      {"colours 8..15 as 0..7", {0x9A, 0xBC, 0x89, 0xEF}, "A5 63 13"},
      {"pixel data ends: colour 15", {0x12, 0x34}, "AF 6F 1F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandMag m;
    m.flag_a = {0x00};
    m.pixels = c.pixels;
    Decoded d = Decode(Build(m), 8, 1);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(Hex(d.block), c.want);
    EXPECT_EQ(d.out + d.err, "");
  }
}

TEST(MagDecoderTest, EveryCopyPositionForLeftAndRightUnits) {
  // 32 x 17 pixels of distinct units; on line 16 the unit 4 (left) or 5 (right) is a copy,
  // all other units are literal.
  for (bool right : {false, true}) {
    for (const Source& s : kSources) {
      SCOPED_TRACE(std::string(right ? "right" : "left") + " unit, flag " + std::to_string(s.flag));
      IndexedImage want = UnitImage(32, 17);
      const int target = right ? 5 : 4;
      CopyUnit(want, 16, target, 16 - s.d, target - s.n);
      HandMag m;
      m.x2 = 31;
      m.y2 = 16;
      // Flag byte 2 of line 16 is flag byte number 66: bit 5 of flag A byte 8.
      m.flag_a.assign(9, 0);
      m.flag_a[8] = 0x20;
      m.flag_b = {static_cast<std::uint8_t>(right ? s.flag : s.flag << 4)};
      for (int y = 0; y < 17; ++y) {
        for (int u = 0; u < 8; ++u) {
          if (y != 16 || u != target) PushUnit(m.pixels, want, y, u);
        }
      }
      EXPECT_EQ(Hex(Decode(Build(m), 32, 17).block), Hex(test::BlockOf(want, 32, 17)));
    }
  }
}

TEST(MagDecoderTest, LeftwardCopiesFromALineStartReadThePageLineAbove) {
  // Line 1 byte 0 has flags 1, 1 and byte 1 flags 3, 2: their sources lie before the line
  // start, in the last units of the 80-byte page line above.
  struct Case {
    const char* name;
    int width;
    int from159, from158;  // what units 159 and 158 of line 0 hold: -1 zero (outside the span)
  };
  const Case cases[] = {
      {"span of 4 bytes: zero", 32, -1, -1},
      {"span of 80 bytes: the line above's last units", 640, 159, 158},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IndexedImage want = UnitImage(c.width, 2);
    HandMag m;
    m.x2 = c.width - 1;
    m.y2 = 1;
    const int bytes = c.width / 8;
    // Flag bytes 0 and 1 of line 1 are numbers `bytes` and `bytes` + 1.
    m.flag_a.assign(static_cast<std::size_t>(2 * bytes + 7) / 8, 0);
    m.flag_a[bytes / 8] |= static_cast<std::uint8_t>(0x80 >> (bytes % 8));
    m.flag_a[(bytes + 1) / 8] |= static_cast<std::uint8_t>(0x80 >> ((bytes + 1) % 8));
    m.flag_b = {0x11, 0x32};
    for (int u = 0; u < 2 * bytes; ++u) PushUnit(m.pixels, want, 0, u);
    for (int u = 4; u < 2 * bytes; ++u) PushUnit(m.pixels, want, 1, u);
    CopyUnit(want, 1, 0, c.from159 < 0 ? -1 : 0, c.from159);
    CopyUnit(want, 1, 1, 1, 0);
    CopyUnit(want, 1, 2, c.from158 < 0 ? -1 : 0, c.from158);
    CopyUnit(want, 1, 3, 1, 1);
    const int w = std::min(c.width, 255);
    EXPECT_EQ(Hex(Decode(Build(m), w, 2).block), Hex(test::BlockOf(want, w, 2)));
  }
}

TEST(MagDecoderTest, SourceBeforeThePageStartReadsZero) {
  // Line 0, left unit a copy with each flag; the right unit is literal 1 2 3 4.
  for (const Source& s : kSources) {
    SCOPED_TRACE(s.flag);
    HandMag m;
    m.flag_a = {0x80};
    m.flag_b = {static_cast<std::uint8_t>(s.flag << 4)};
    m.pixels = {0x12, 0x34};
    EXPECT_EQ(Hex(Decode(Build(m), 8, 1).block), "0A 06 01");
  }
}

TEST(MagDecoderTest, AlignmentAndRightEdge) {
  struct Case {
    const char* name;
    int x1, x2;
    std::vector<std::uint8_t> pixels;
    int width, height;
    std::string want;
  };
  // x1 = 4, x2 = 13: span pixels 0..15 with B at 4 6 7 11 12 13 15, R at 5 12 14, G at 12 14.
  const std::vector<std::uint8_t> p4 = {0x00, 0x00, 0x12, 0x11, 0x00, 0x01, 0x71, 0x61};
  // x1 = 3, x2 = 10: B at span pixels 0..3, 6..8 and 10..15.
  const std::vector<std::uint8_t> p3 = {0x11, 0x11, 0x00, 0x11, 0x10, 0x11, 0x11, 0x11};
  const Case cases[] = {
      {"x1=4 x2=13: shift 4, mask C0", 4, 13, p4, 10, 1, "B1 C0 40 80 00 80"},
      {"x1=4 x2=13, wider and taller block", 4, 13, p4, 24, 2,
       "B1 C0 00 00 00 00 40 80 00 00 00 00 00 80 00 00 00 00"},
      {"x1=4 x2=13, narrower block keeps its last byte whole", 4, 13, p4, 4, 1, "B1 40 00"},
      {"x1=3 x2=10: shift 3, no mask", 3, 10, p3, 8, 1, "9D 00 00"},
      {"x1=3 x2=10, wider block: zero beyond the image's byte", 3, 10, p3, 16, 1, "9D 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandMag m;
    m.x1 = c.x1;
    m.x2 = c.x2;
    m.flag_a = {0x00};
    m.pixels = c.pixels;
    EXPECT_EQ(Hex(Decode(Build(m), c.width, c.height).block), c.want);
  }
}

TEST(MagDecoderTest, FlagABitsRunOnAcrossLines) {
  // Three flag bytes per line: the first flag A byte serves lines 0 and 1 and the first two
  // flag bytes of line 2; its last bit and the top bit of the second byte set bytes 1 and 2
  // of line 2 to flags 4, 4 (copies from the line above).
  IndexedImage want = UnitImage(24, 3);
  HandMag m;
  m.x2 = 23;
  m.y2 = 2;
  m.flag_a = {0x01, 0x80};
  m.flag_b = {0x44, 0x44};
  for (int y = 0; y < 2; ++y) {
    for (int u = 0; u < 6; ++u) PushUnit(m.pixels, want, y, u);
  }
  PushUnit(m.pixels, want, 2, 0);
  PushUnit(m.pixels, want, 2, 1);
  for (int u = 2; u < 6; ++u) CopyUnit(want, 2, u, 1, u);
  EXPECT_EQ(Hex(Decode(Build(m), 24, 3).block), Hex(test::BlockOf(want, 24, 3)));
}

TEST(MagDecoderTest, FlagBytesPersistAndChangeByXor) {
  // Line 1 sets flag 0x40, line 2 keeps it (flag A bit 0), line 3 XORs 0x44 into it: 0x04.
  IndexedImage want = UnitImage(8, 4);
  HandMag m;
  m.y2 = 3;
  m.flag_a = {0x50};
  m.flag_b = {0x40, 0x44};
  PushUnit(m.pixels, want, 0, 0);
  PushUnit(m.pixels, want, 0, 1);
  PushUnit(m.pixels, want, 1, 1);
  PushUnit(m.pixels, want, 2, 1);
  PushUnit(m.pixels, want, 3, 0);
  CopyUnit(want, 1, 0, 0, 0);
  CopyUnit(want, 2, 0, 1, 0);
  CopyUnit(want, 3, 1, 2, 1);
  EXPECT_EQ(Hex(Decode(Build(m), 8, 4).block), Hex(test::BlockOf(want, 8, 4)));
}

TEST(MagDecoderTest, StreamsPastTheEndReadFF) {
  {
    SCOPED_TRACE("flag A ends: every flag byte takes a flag B byte");
    IndexedImage want = UnitImage(8, 2);
    HandMag m;
    m.y2 = 1;
    m.order = "BPA";
    m.flag_b = {0x00, 0x40};
    PushUnit(m.pixels, want, 0, 0);
    PushUnit(m.pixels, want, 0, 1);
    PushUnit(m.pixels, want, 1, 1);
    CopyUnit(want, 1, 0, 0, 0);
    EXPECT_EQ(Hex(Decode(Build(m), 8, 2).block), Hex(test::BlockOf(want, 8, 2)));
  }
  {
    SCOPED_TRACE("flag B ends: the flag byte is inverted");
    // Byte 1 of line 0 gets 0xEE (copies from 8 lines up: zero); on line 1 it reads past
    // the end and becomes 0x11: both units copy the right unit of byte 0.
    IndexedImage want = UnitImage(16, 2);
    HandMag m;
    m.x2 = 15;
    m.y2 = 1;
    m.order = "APB";
    m.flag_a = {0x50};
    m.flag_b = {0xEE};
    for (int y = 0; y < 2; ++y) {
      PushUnit(m.pixels, want, y, 0);
      PushUnit(m.pixels, want, y, 1);
    }
    CopyUnit(want, 0, 2, -1, 0);
    CopyUnit(want, 0, 3, -1, 0);
    CopyUnit(want, 1, 2, 1, 1);
    CopyUnit(want, 1, 3, 1, 1);
    EXPECT_EQ(Hex(Decode(Build(m), 16, 2).block), Hex(test::BlockOf(want, 16, 2)));
  }
}

TEST(MagDecoderTest, HeaderAt1024WhenTheFileHasNoEndMark) {
  // The header, read past the end, is all 0xFF: its offsets wrap H + 0xFFFFFFFF to 1023,
  // which is past the end too. Edges -1..-1 give one pixel from a span shifted by 7; every
  // flag byte becomes 0xFF, copies from before the page: 0.
  std::vector<std::uint8_t> file = {'M', 'A', 'K', 'I', '0', '2', ' ', ' ', 0x00, 0x00};
  Decoded d = Decode(file, 1, 1);
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(Hex(d.block), "00 00 00");
}

TEST(MagDecoderTest, BlockSizesAroundTheImage) {
  const IndexedImage image = test::RandomImage(10, 3, 7);
  const std::vector<std::uint8_t> file = EncodeMag(image, {}, 3);
  struct Case {
    int width, height;
  };
  const Case cases[] = {{10, 3}, {24, 3}, {10, 6}, {5, 2}, {16, 1}, {0, 3}, {10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Decoded d = Decode(file, c.width, c.height);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(Hex(d.block), Hex(test::BlockOf(image, c.width, c.height)));
  }
}

TEST(MagDecoderTest, OversizedSpansAreClippedWhileTheStreamsReadOn) {
  struct Case {
    const char* name;
    IndexedImage image;
  };
  IndexedImage two_colours = test::RandomImage(648, 40, 3);
  for (std::uint8_t& p : two_colours.pixels) p &= 1;
  const Case cases[] = {
      {"81 bytes wide, noise", test::RandomImage(648, 3, 2)},
      {"81 bytes wide, two colours", two_colours},
      {"420 lines", test::RandomImage(16, 420, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d = Decode(EncodeMag(c.image, {}, 0), 255, 255);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(Hex(d.block), Hex(test::BlockOf(c.image, 255, 255)));
  }
}

TEST(MagDecoderTest, HugeHeaderWithEmptyStreams) {
  // 32767 lines of 2048 flag bytes, all streams past the end: flag bytes alternate between
  // 0xFF (copies from 16 lines up, which are 0) and 0x00 (literal colour 15).
  HandMag m;
  m.x1 = -8192;
  m.x2 = 8191;
  m.y2 = 32766;
  std::string want;
  for (int plane = 0; plane < 3; ++plane) {
    for (int y = 0; y < 255; ++y) want += std::string(32, y % 2 ? '\xFF' : '\0');
  }
  Decoded d = Decode(Build(m), 255, 255);
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(Hex(d.block), Hex(test::Bytes(want)));
}

TEST(MagDecoderTest, EdgesGivingNoSpanLineOrImageByte) {
  // Literal streams that would show up in the block if any line or byte were decoded.
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
  };
  const Case cases[] = {
      {"x2 left of x1: no flag bytes", 100, 0, 0, 3},
      {"y2 above y1: no lines", 0, 5, 31, 0},
      {"y2 - y1 wraps in 16 bits to -1: no lines", 0, -32768, 31, 32767},
      {"x2 - x1 wraps in 16 bits to -1: no image bytes", -32768, 0, 32767, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandMag m;
    m.x1 = c.x1;
    m.y1 = c.y1;
    m.x2 = c.x2;
    m.y2 = c.y2;
    m.flag_a.assign(64, 0);
    m.pixels.assign(4096, 0x77);
    Decoded d = Decode(Build(m), 32, 4);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.block, std::vector<std::uint8_t>(3 * 4 * 4, 0));
  }
}

TEST(MagDecoderTest, CannotOpen) {
  MemoryFileSystem fs;
  PatternFile pf;
  std::snprintf(pf.FileName.data(), pf.FileName.size(), "gone.mag");
  pf.Width = 8;
  pf.Height = 8;
  BufferConsole console;
  std::vector<std::uint8_t> out = {1, 2};
  EXPECT_EQ(ConvertMag(pf, fs, console, out), -1);
  EXPECT_EQ(console.out, "Can't open [gone.mag]\n");
  EXPECT_EQ(console.err, "Perhaps few FILES\n");
  EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2}));
}

// Real files: the variants' streams are the originals', so their blocks follow from the
// originals' 255 x 255 blocks by shifting each row left and masking the right edge.
class RealMagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ZRK_SHARED_DIR "/real-mag/";
    if (!std::filesystem::is_directory(dir_)) GTEST_SKIP() << "no " << dir_;
  }
  Decoded DecodeReal(const std::string& name, int width, int height) {
    std::vector<std::uint8_t> bytes;
    RealFileSystem real;
    EXPECT_TRUE(ReadWholeFile(real, dir_ + name, bytes)) << name;
    return Decode(bytes, width, height);
  }
  std::string dir_;
};

TEST_F(RealMagTest, VariantsAreTheOriginalsShiftedAndMasked) {
  struct Case {
    const char* variant;
    int width, height;
    const char* original;
    int shift, last_byte;
    std::uint8_t edge;
    int lines;
  };
  const Case cases[] = {
      {"moyo_w255.mag", 255, 255, "D_PCTV_moyo.mag", 0, 31, 0xFE, 255},
      {"moyo_s1.mag", 250, 255, "D_PCTV_moyo.mag", 1, 31, 0xC0, 255},
      {"moyo_s5.mag", 250, 255, "D_PCTV_moyo.mag", 5, 31, 0xC0, 255},
      {"moyo2_s3_y100.mag", 250, 255, "D_PCTV_moyo2.mag", 3, 31, 0xC0, 255},
      {"moyo2_s7_h200.mag", 242, 200, "D_PCTV_moyo2.mag", 7, 30, 0xC0, 200},
      {"moyo2_s7_h150.mag", 242, 200, "D_PCTV_moyo2.mag", 7, 30, 0xC0, 150},
      {"nako_x5-636.mag", 248, 255, "D_PCTV_nako.mag", 5, 78, 0xFF, 255},
      {"title_x3-383.mag", 248, 120, "LSP_title.mag", 3, 47, 0xF8, 100},
      {"title_x7-376.mag", 248, 100, "LSP_title.mag", 7, 46, 0xC0, 100},
      {"title_x4-381_y200.mag", 248, 100, "LSP_title.mag", 4, 47, 0xC0, 100},
  };
  std::map<std::string, std::vector<std::uint8_t>> originals;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    if (!originals.count(c.original)) {
      Decoded o = DecodeReal(c.original, 255, 255);
      ASSERT_EQ(o.status, 0);
      // The original's rows must not be empty, or the comparison would show nothing.
      ASSERT_NE(o.block, std::vector<std::uint8_t>(o.block.size(), 0));
      originals[c.original] = o.block;
    }
    const std::vector<std::uint8_t>& o = originals[c.original];
    const int row_bytes = (c.width + 7) / 8;
    std::vector<std::uint8_t> want;
    for (int plane = 0; plane < 3; ++plane) {
      for (int y = 0; y < c.height; ++y) {
        const std::uint8_t* row = &o[(static_cast<std::size_t>(plane) * 255 + y) * 32];
        for (int j = 0; j < row_bytes; ++j) {
          const int pair = row[j] << 8 | (j + 1 < 32 ? row[j + 1] : 0);
          std::uint8_t v = y < c.lines ? static_cast<std::uint8_t>(pair >> (8 - c.shift)) : 0;
          if (j == c.last_byte) v &= c.edge;
          want.push_back(v);
        }
      }
    }
    Decoded d = DecodeReal(c.variant, c.width, c.height);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(Hex(d.block), Hex(want));
  }
}

TEST_F(RealMagTest, DecodedImagesSurviveAnEncoderRoundTrip) {
  for (const char* name : {"D_PCTV_nako.mag", "D_PCTV_fuku2.mag", "moyo2_s3_y100.mag", "title_x7-376.mag"}) {
    SCOPED_TRACE(name);
    Decoded d = DecodeReal(name, 255, 255);
    ASSERT_EQ(d.status, 0);
    IndexedImage image;
    image.width = 255;
    image.height = 255;
    for (int y = 0; y < 255; ++y) {
      for (int x = 0; x < 255; ++x) {
        int colour = 0;
        for (int plane = 0; plane < 3; ++plane) {
          colour |= (d.block[(static_cast<std::size_t>(plane) * 255 + y) * 32 + x / 8] >> (7 - x % 8) & 1)
                    << plane;
        }
        image.pixels.push_back(static_cast<std::uint8_t>(colour));
      }
    }
    for (int x1 : {0, 5}) {
      SCOPED_TRACE(x1);
      Decoded again = Decode(EncodeMag(image, {}, x1), 255, 255);
      EXPECT_EQ(Hex(again.block), Hex(test::BlockOf(image, 255, 255)));
    }
  }
}

}  // namespace
}  // namespace zrk
