// The MAG encoder: the exact streams of small pictures (copy choice, flag A and flag B,
// padding of the span), its header and palette as the reader sees them, and round trips
// through the decoder for every alignment of the left edge.
#include "image/mag_encoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "image/mag_decoder.h"
#include "image/mag_header.h"
#include "support/fixtures.h"
#include "support/test_support.h"
#include "platform/memory_file_system.h"

namespace zrk {
namespace {

using test::Hex;

IndexedImage Picture(int width, int height, std::vector<std::uint8_t> pixels) {
  IndexedImage img;
  img.width = width;
  img.height = height;
  img.pixels = std::move(pixels);
  return img;
}

// Rows of `width` pixels, each of one colour.
std::vector<std::uint8_t> Rows(int width, std::initializer_list<std::uint8_t> colours) {
  std::vector<std::uint8_t> pixels;
  for (std::uint8_t c : colours) pixels.insert(pixels.end(), static_cast<std::size_t>(width), c);
  return pixels;
}

// The block that ConvertMag makes of `mag` at width x height.
std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& mag, int width, int height) {
  MemoryFileSystem fs;
  fs.files["e.mag"] = mag;
  PatternFile pf;
  std::snprintf(pf.FileName.data(), pf.FileName.size(), "e.mag");
  pf.Width = static_cast<std::uint8_t>(width);
  pf.Height = static_cast<std::uint8_t>(height);
  BufferConsole console;
  std::vector<std::uint8_t> out;
  EXPECT_EQ(ConvertMag(pf, fs, console, out), 0);
  EXPECT_EQ(console.out + console.err, "");
  return out;
}

// The bytes after the comment's 0x1A, which must lie within the first 1024 bytes.
std::vector<std::uint8_t> AfterComment(const std::vector<std::uint8_t>& mag) {
  for (std::size_t i = 0; i < mag.size() && i < 1024; ++i) {
    if (mag[i] == 0x1A) return {mag.begin() + static_cast<std::ptrdiff_t>(i) + 1, mag.end()};
  }
  ADD_FAILURE() << "no 0x1A in the first 1024 bytes";
  return {};
}

TEST(MagEncoderTest, StreamsOfSmallPictures) {
  struct Case {
    const char* name;
    IndexedImage image;
    int x1;
    std::string flag_a, flag_b, pixels;
  };
  const Case cases[] = {
      // Line 0: literal, then flag 1. Line 1: the left unit may not take the line above's
      // last unit as "1 left", so flag 4; flags 0x01, 0x41 go out as 0x01, 0x41 ^ 0x01.
      {"one colour", Picture(8, 2, std::vector<std::uint8_t>(16, 5)), 0, "C0", "01 40", "55 55"},
      // Units A B A B: flag 1 does not match, flag 2 does.
      {"alternating units", Picture(16, 1, {1, 2, 3, 4, 9, 8, 7, 6, 1, 2, 3, 4, 9, 8, 7, 6}), 0, "40", "22",
       "12 34 98 76"},
      // The span starts at pixel 0: the four pixels left of the image are colour 0.
      {"left edge at 4", Picture(4, 1, {3, 3, 3, 3}), 4, "00", "", "00 00 33 33"},
      // Flag A bits run on over lines: of nine flag bytes the first, second and ninth change.
      {"flag A over lines", Picture(8, 9, Rows(8, {0xA, 0xA, 0xA, 0xA, 0xA, 0xA, 0xA, 0xA, 3})), 0, "C0 80",
       "01 40 40", "AA AA 33 33"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> tail = AfterComment(EncodeMag(c.image, {}, c.x1));
    ASSERT_GE(tail.size(), 80u);
    const std::uint32_t a = GetU32Le(&tail[12]);
    const std::uint32_t b = GetU32Le(&tail[16]);
    const std::uint32_t p = GetU32Le(&tail[24]);
    ASSERT_EQ(a, 80u);
    ASSERT_LE(a, b);
    ASSERT_LE(b, p);
    EXPECT_EQ(GetU32Le(&tail[20]), p - b);
    EXPECT_EQ(GetU32Le(&tail[28]), tail.size() - p);
    EXPECT_EQ(Hex({tail.data() + a, b - a}), c.flag_a);
    EXPECT_EQ(Hex({tail.data() + b, p - b}), c.flag_b);
    EXPECT_EQ(Hex({tail.data() + p, tail.size() - p}), c.pixels);
  }
}

TEST(MagEncoderTest, HeaderPaletteAndComment) {
  std::array<Rgb, 16> palette{};
  for (int i = 0; i < 16; ++i) {
    palette[i] = {.r = static_cast<std::uint8_t>(0xF0 - i * 16),
                  .g = static_cast<std::uint8_t>(i * 16),
                  .b = static_cast<std::uint8_t>(i * 5)};
  }
  const std::vector<std::uint8_t> mag =
      EncodeMag(test::RandomImage(21, 6, 1), palette, 611, 37, "my\x1A note");
  ASSERT_GE(mag.size(), 8u);
  EXPECT_EQ(std::string(mag.begin(), mag.begin() + 8), "MAKI02  ");
  const std::string text(mag.begin(), mag.end());
  EXPECT_NE(text.find(std::string("my note\x1A", 8)), std::string::npos);

  const std::vector<std::uint8_t> tail = AfterComment(mag);
  ASSERT_GE(tail.size(), 80u);
  EXPECT_EQ(Hex({tail.data(), 4}), "00 00 00 00");
  EXPECT_EQ(GetU16Le(&tail[4]), 611);
  EXPECT_EQ(GetU16Le(&tail[6]), 37);
  EXPECT_EQ(GetU16Le(&tail[8]), 631);
  EXPECT_EQ(GetU16Le(&tail[10]), 42);

  MemoryFileSystem fs;
  fs.files["e.mag"] = mag;
  ByteStream in(fs.files["e.mag"]);
  BufferConsole console;
  std::int16_t width = 0, height = 0;
  EXPECT_EQ(ProbeMagHeader(in, width, height, console), 0);
  EXPECT_EQ(width, 21);
  EXPECT_EQ(height, 6);

  ResourceSet set;
  InitResourceSet(set);
  ASSERT_EQ(LoadMagPalette(set, "e.mag", fs, console), 0);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(set.Header.SetPalet.Entry[i], (i << 8) | ((15 - i) << 4) | (i * 5 >> 4)) << i;
  }
  EXPECT_EQ(console.out, "");
}

TEST(MagEncoderTest, LongCommentIsCutSoTheHeaderIsFound) {
  const IndexedImage image = test::RandomImage(12, 3, 5);
  const std::vector<std::uint8_t> mag = EncodeMag(image, {}, 2, 0, std::string(1100, 'c'));
  EXPECT_EQ(AfterComment(mag).size(), mag.size() - 1024);
  EXPECT_EQ(Hex(Decode(mag, 12, 3)), Hex(test::BlockOf(image, 12, 3)));
}

TEST(MagEncoderTest, RoundTripKeepsTheLowThreeBits) {
  struct Size {
    int width, height;
  };
  const Size sizes[] = {{1, 1}, {7, 3}, {8, 8}, {9, 17}, {33, 5}, {255, 40}};
  for (const Size& s : sizes) {
    for (int kind = 0; kind < 2; ++kind) {
      IndexedImage image =
          test::RandomImage(s.width, s.height, static_cast<std::uint32_t>(s.width * 31 + kind));
      // Few colours give many copies, noise mostly literals.
      if (kind == 1) {
        for (std::uint8_t& p : image.pixels) p = p < 12 ? 9 : p;
      }
      for (int x1 : {0, 1, 2, 3, 4, 5, 6, 7, 13, 640 - s.width}) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height) + ", kind " +
                     std::to_string(kind) + ", x1 " + std::to_string(x1));
        EXPECT_EQ(Hex(Decode(EncodeMag(image, {}, x1, kind), s.width, s.height)),
                  Hex(test::BlockOf(image, s.width, s.height)));
      }
    }
  }
}

}  // namespace
}  // namespace zrk
