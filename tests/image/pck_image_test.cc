// PCK images over in-memory files: the binary header, conversion of the plane-interleaved
// rows into pattern blocks (positions, the right-edge mask, signed sizes, files that end
// early) and the encoder used for fixtures.
#include "image/pck_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "base/pattern_block.h"
#include "support/fixtures.h"
#include "support/test_support.h"
#include "platform/memory_file_system.h"

namespace zrk {
namespace {

using test::FromHex;
using test::Hex;

std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Converted {
  std::int16_t status = 0;
  std::string block;    // hex of the appended bytes
  std::string console;  // standard output
};

// Converts `bytes`, stored as pic.pck, from the file named `name` at
// block_width x block_height.
Converted Convert(const std::vector<std::uint8_t>& bytes, int block_width, int block_height,
                  const char* name = "pic.pck") {
  test::Conversion r = test::Convert(ConvertPck, bytes, block_width, block_height, "pic.pck", name);
  EXPECT_TRUE(r.err.empty());
  return {r.status, Hex(r.block), r.out};
}

struct Case {
  const char* name;
  const char* file;  // header and rows, in hex
  int w, h;
  const char* want;
};

void ExpectBlocks(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Converted got = Convert(FromHex(c.file), c.w, c.h);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.block, Hex(FromHex(c.want)));
    EXPECT_EQ(got.console, "");
  }
}

TEST(ConvertPck, TwentyByTwoTakesEachRowAtItsOffsetAndMasksTheLastByte) {
  // Byte at file offset 4 + i is A0 + i: rows of 3 bytes at offsets 4 (B0), 7 (R0), 10 (G0),
  // 13 (B1), 16 (R1), 19 (G1); width 20 keeps the top 4 bits of each row's third byte.
  std::vector<std::uint8_t> file = FromHex("14 00 02 00");
  for (int i = 0; i < 18; ++i) file.push_back(static_cast<std::uint8_t>(0xA0 + i));
  Converted got = Convert(file, 20, 2);
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.block, Hex(FromHex("A0 A1 A0 A9 AA A0  A3 A4 A0 AC AD A0  A6 A7 A0 AF B0 B0")));
}

TEST(ConvertPck, MasksTheBitsRightOfTheWidth) {
  // A file of 0xFF rows: what survives in the block is the mask.
  const Case cases[] = {
      {"width 1", "01 00 01 00 FF FF FF", 1, 1, "80 80 80"},
      {"width 2", "02 00 01 00 FF FF FF", 2, 1, "C0 C0 C0"},
      {"width 3", "03 00 01 00 FF FF FF", 3, 1, "E0 E0 E0"},
      {"width 4", "04 00 01 00 FF FF FF", 4, 1, "F0 F0 F0"},
      {"width 5", "05 00 01 00 FF FF FF", 5, 1, "F8 F8 F8"},
      {"width 6", "06 00 01 00 FF FF FF", 6, 1, "FC FC FC"},
      {"width 7", "07 00 01 00 FF FF FF", 7, 1, "FE FE FE"},
      {"width 8, no mask", "08 00 01 00 FF FF FF", 8, 1, "FF FF FF"},
      {"width 9", "09 00 01 00 FF FF FF FF FF FF", 9, 1, "FF 80 FF 80 FF 80"},
      {"width 16, no mask", "10 00 01 00 FF FF FF FF FF FF", 16, 1, "FF FF FF FF FF FF"},
      {"narrower block than the image, no mask", "14 00 01 00 FF FF FF FF FF FF FF FF FF", 16, 1,
       "FF FF FF FF FF FF"},
      {"wider block, mask at the image's last byte", "14 00 01 00 FF FF FF FF FF FF FF FF FF", 32, 1,
       "FF FF F0 00 FF FF F0 00 FF FF F0 00"},
  };
  ExpectBlocks(cases);
}

TEST(ConvertPck, PlacesTheImageAtTheBlockSize) {
  // 12 x 2: row 0 is B 01 1F, R 02 2F, G 03 3F; row 1 is B 04 4F, R 05 5F, G 06 6F.
  const char* file = "0C 00 02 00 01 1F 02 2F 03 3F 04 4F 05 5F 06 6F";
  const Case cases[] = {
      {"equal size", file, 12, 2, "01 10 04 40  02 20 05 50  03 30 06 60"},
      {"larger block", file, 20, 3,
       "01 10 00 04 40 00 00 00 00  02 20 00 05 50 00 00 00 00  03 30 00 06 60 00 00 00 00"},
      {"narrower block", file, 8, 2, "01 04 02 05 03 06"},
      {"shorter block", file, 12, 1, "01 10 02 20 03 30"},
      {"empty block", file, 12, 0, ""},
  };
  ExpectBlocks(cases);
}

TEST(ConvertPck, SizesAreSigned16BitAndRowBytesWrapLikeA16BitSum) {
  // Rows of plane B, R and G of row 0 start 4095 bytes apart for width 32760; a row size
  // computed without the 16-bit wrap (4096 for width 32767) would find the 0x5A filler.
  std::vector<std::uint8_t> body(3 * 4096, 0x5A);
  body[0] = 0x11;
  body[4095] = 0x22;
  body[2 * 4095] = 0x33;
  struct SizeCase {
    const char* name;
    const char* header;
    int w, h;
    const char* want;
  } cases[] = {
      {"width 32760", "F8 7F 01 00", 8, 1, "11 22 33"},
      {"width 32761", "F9 7F 01 00", 8, 1, "00 00 00"},
      {"width 32767", "FF 7F 01 00", 8, 1, "00 00 00"},
      {"width 32768", "00 80 01 00", 8, 1, "00 00 00"},
      {"width -8", "F8 FF 01 00", 8, 1, "00 00 00"},
      {"width 0", "00 00 02 00", 8, 2, "00 00 00 00 00 00"},
      {"height 0", "08 00 00 00", 8, 2, "00 00 00 00 00 00"},
      {"height 32768", "08 00 00 80", 8, 2, "00 00 00 00 00 00"},
      {"height -1", "08 00 FF FF", 8, 2, "00 00 00 00 00 00"},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Converted got = Convert(Join(FromHex(c.header), body), c.w, c.h);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.block, Hex(FromHex(c.want)));
  }
}

// The first byte the file lacks reads 0xFF; after it the file is not read again, and each
// image byte repeats the byte written just before it, masked again at a row's last byte.
TEST(ConvertPck, FileEndingEarlyRepeatsTheByteWrittenBefore) {
  const Case cases[] = {
      {"rows of later planes before the end are not read", "08 00 02 00 11 22 33", 8, 2,
       "11 FF  FF FF  FF FF"},
      {"ends in plane G of the last row", "08 00 02 00 11 22 33 44 55", 8, 2, "11 44  22 55  33 FF"},
      {"masked byte repeats as masked", "0C 00 02 00 81", 12, 2,
       "81 F0 F0 F0  F0 F0 F0 F0  F0 F0 F0 F0"},
      {"padding zeros follow", "0C 00 02 00 81", 20, 2,
       "81 F0 00 00 00 00  00 00 00 00 00 00  00 00 00 00 00 00"},
      {"ends before the first row", "0C 00 02 00", 12, 2, "FF F0 F0 F0  F0 F0 F0 F0  F0 F0 F0 F0"},
      {"a zero row below the image, then the next plane", "08 00 01 00 AA", 8, 2, "AA 00  FF 00  00 00"},
      {"width a multiple of 8", "10 00 01 00 12", 16, 1, "12 FF  FF FF  FF FF"},
  };
  ExpectBlocks(cases);
}

TEST(ConvertPck, UnopenableFilePrintsItsNameAndAppendsNothing) {
  Converted got = Convert({}, 8, 1, "nofile.pck");
  EXPECT_EQ(got.status, -1);
  EXPECT_EQ(got.console, "Can't open [nofile.pck]\n");
}

TEST(ProbePckHeader, ReadsTwoSigned16BitNumbers) {
  struct ProbeCase {
    const char* name;
    const char* file;
    int width, height;
    int next;  // the byte the stream yields after the probe
  } cases[] = {
      {"plain", "14 00 02 00 5A", 20, 2, 0x5A},
      {"negative", "FF FF 00 80", -1, -32768, -1},
      {"largest", "FF 7F FF 7F", 32767, 32767, -1},
      // A short file: each missing header byte reads 0xFF.
      {"empty file", "", -1, -1, -1},
      {"one byte", "05", -251, -1, -1},
      {"three bytes", "05 00 03", 5, -253, -1},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.files["p.pck"] = FromHex(c.file);
    ByteStream in(fs.files["p.pck"]);
    BufferConsole console;
    std::int16_t width = 777;
    std::int16_t height = 777;
    EXPECT_EQ(ProbePckHeader(in, width, height, console), 0);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(in.Get(), c.next);
    EXPECT_EQ(console.out + console.err, "");
  }
}

TEST(EncodePck, WritesTheHeaderAndInterleavedRowsOfTheLowBits) {
  // Row 0: colours 15, 5, 10 give B 1 1 0, R 1 0 1, G 1 1 0. Row 1: colours 1, 2, 4 put one
  // bit in each plane. Bits right of x = 2 stay 0.
  IndexedImage image{3, 2, {15, 5, 10, 1, 2, 4}};
  EXPECT_EQ(Hex(EncodePck(image)), "03 00 02 00 C0 A0 C0 80 40 20");

  EXPECT_TRUE(EncodePck(IndexedImage{32761, 1, std::vector<std::uint8_t>(32761)}).empty());
  EXPECT_TRUE(EncodePck(IndexedImage{4, 2, {1, 2, 3}}).empty());
}

TEST(EncodePck, ConvertsBackToTheBlockOfItsPixels) {
  struct RoundTrip {
    int image_w, image_h, block_w, block_h;
  } cases[] = {
      {16, 4, 16, 4}, {9, 3, 9, 3},   {9, 3, 20, 5},        {20, 10, 9, 3},
      {24, 2, 24, 2}, {1, 1, 1, 1},   {255, 255, 255, 255}, {0, 0, 8, 2},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(std::to_string(c.image_w) + "x" + std::to_string(c.image_h) + " at " +
                 std::to_string(c.block_w) + "x" + std::to_string(c.block_h));
    IndexedImage image = test::RandomImage(c.image_w, c.image_h, 9);
    Converted got = Convert(EncodePck(image), c.block_w, c.block_h);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.block, Hex(test::BlockOf(image, c.block_w, c.block_h)));
  }
}

}  // namespace
}  // namespace zrk
