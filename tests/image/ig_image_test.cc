// IG images over in-memory files: the header probe with its text fields, conversion into
// pattern blocks (sizes, positions, the unmasked last byte, files that end early) and the
// encoder that tests and tools make fixtures with.
#include "image/ig_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/pattern_block.h"
#include "support/fixtures.h"
#include "support/test_support.h"
#include "platform/memory_file_system.h"

namespace zrk {
namespace {

using test::FromHex;
using test::Hex;

const std::string kSignature = "\xFD" "BRG    ";

// An IG file: the signature, then `fields` (width and height text) and the body bytes.
std::vector<std::uint8_t> IgFile(const std::string& fields, const std::string& body_hex) {
  std::vector<std::uint8_t> file = test::Bytes(kSignature + fields);
  std::vector<std::uint8_t> body = FromHex(body_hex);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

struct Converted {
  std::int16_t status = 0;
  std::string block;    // hex of the appended bytes
  std::string console;  // standard output
};

// Converts `bytes`, stored as pic.i_g, from the file named `name` at
// block_width x block_height.
Converted Convert(const std::vector<std::uint8_t>& bytes, int block_width, int block_height,
                  const char* name = "pic.i_g") {
  test::Conversion r = test::Convert(ConvertIg, bytes, block_width, block_height, "pic.i_g", name);
  EXPECT_TRUE(r.err.empty());
  return {r.status, Hex(r.block), r.out};
}

// Twelve distinct bytes: a 12 x 2 image has rows of 2 bytes, plane B rows 01 02 / 03 04,
// plane R 05 06 / 07 08, plane G 09 0A / 0B 0C.
const char* const kBody12x2 = "01 02 03 04 05 06 07 08 09 0A 0B 0C";

TEST(ConvertIg, TakesEachRowFromItsPlaneAtTheBlockSize) {
  struct Case {
    const char* name;
    const char* fields;
    const char* body;
    int w, h;
    const char* want;
  } cases[] = {
      {"equal size", "  12   2", kBody12x2, 12, 2, kBody12x2},
      {"left-aligned fields", "12  2   ", kBody12x2, 12, 2, kBody12x2},
      {"larger block pads rows and adds zero rows", "  12   2", kBody12x2, 20, 3,
       "01 02 00 03 04 00 00 00 00  05 06 00 07 08 00 00 00 00  09 0A 00 0B 0C 00 00 00 00"},
      {"narrower block", "  12   2", kBody12x2, 8, 2, "01 03 05 07 09 0B"},
      {"shorter block", "  12   2", kBody12x2, 12, 1, "01 02 05 06 09 0A"},
      {"smaller block both ways", "  12   2", kBody12x2, 1, 1, "01 05 09"},
      {"width a multiple of 8", "  16   1", "F1 F2 E1 E2 D1 D2", 16, 1, "F1 F2 E1 E2 D1 D2"},
      {"last byte copied as stored", "   4   1", "FF 81 C3", 4, 1, "FF 81 C3"},
      {"last byte as stored in a wider block", "   4   1", "FF 81 C3", 12, 1, "FF 00 81 00 C3 00"},
      {"bits right of the width kept", "  12   1", "F1 FF E1 EF D1 DF", 12, 1, "F1 FF E1 EF D1 DF"},
      {"empty block", "  12   2", kBody12x2, 0, 2, ""},
      {"width 0", "   0   2", kBody12x2, 12, 2, "00 00 00 00 00 00 00 00 00 00 00 00"},
      {"width -8 has no row bytes", "  -8   2", kBody12x2, 12, 2, "00 00 00 00 00 00 00 00 00 00 00 00"},
      {"width -16", " -16   2", kBody12x2, 12, 2, "00 00 00 00 00 00 00 00 00 00 00 00"},
      {"height 0", "  12   0", kBody12x2, 12, 2, "00 00 00 00 00 00 00 00 00 00 00 00"},
      {"height -1", "  12  -1", kBody12x2, 12, 2, "00 00 00 00 00 00 00 00 00 00 00 00"},
      {"line feed in the width field leaves height 0", "12\n   2 ", kBody12x2, 12, 2,
       "00 00 00 00 00 00 00 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Converted got = Convert(IgFile(c.fields, c.body), c.w, c.h);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.block, Hex(FromHex(c.want)));
    EXPECT_EQ(got.console, "");
  }
}

// The first byte the file lacks reads 0xFF; later image bytes repeat the byte written just
// before them, which may be a zero of a padding byte or of a row below the image.
TEST(ConvertIg, FileEndingEarlyRepeatsTheByteWrittenBefore) {
  struct Case {
    const char* name;
    const char* fields;
    const char* body;
    int w, h;
    const char* want;
  } cases[] = {
      {"ends in a row of plane B", "  12   2", "01 02 03", 12, 2,
       "01 02 03 FF  FF FF FF FF  FF FF FF FF"},
      {"ends in a row, padding zeros follow", "  12   2", "01 02 03", 20, 2,
       "01 02 00 03 FF 00  00 00 00 00 00 00  00 00 00 00 00 00"},
      {"ends at the end of plane B, a zero row below it", "   8   1", "AA", 8, 2, "AA 00  FF 00  00 00"},
      {"ends in plane G, rows skipped by a narrow block", "  12   2", "01 02 03 04 05 06 07 08 09 0A", 8, 2,
       "01 03 05 07 09 FF"},
      {"ends before the first row", "  12   2", "", 12, 2, "FF FF FF FF FF FF FF FF FF FF FF FF"},
      {"ends before the first row, wider block", "  12   1", "", 20, 1, "FF FF 00  00 00 00  00 00 00"},
      {"ends right after the header", "   8   1", "", 8, 1, "FF FF FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Converted got = Convert(IgFile(c.fields, c.body), c.w, c.h);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.block, Hex(FromHex(c.want)));
  }
  // A header cut inside the height field: "   8" and "1" still give 8 x 1.
  std::vector<std::uint8_t> cut = test::Bytes(kSignature + "   81");
  EXPECT_EQ(Convert(cut, 8, 1).block, "FF FF FF");
}

TEST(ConvertIg, FailuresPrintTheirMessageAndAppendNothing) {
  Converted missing = Convert({}, 8, 1, "nofile.i_g");
  EXPECT_EQ(missing.status, -1);
  EXPECT_EQ(missing.console, "Can't open [nofile.i_g]\n");

  std::vector<std::uint8_t> bad = IgFile("   8   1", "01 02 03");
  bad[1] = 'b';
  Converted header = Convert(bad, 8, 1);
  EXPECT_EQ(header.status, -1);
  EXPECT_EQ(header.console, msg::IgHeaderBad());
}

struct Probed {
  std::int16_t status;
  std::int16_t width;
  std::int16_t height;
  int next;  // the byte the stream yields after the probe
  std::string console;
};

Probed Probe(const std::vector<std::uint8_t>& bytes) {
  MemoryFileSystem fs;
  fs.files["p.i_g"] = bytes;
  ByteStream in(fs.files["p.i_g"]);
  BufferConsole console;
  Probed p{0, 777, 777, 0, ""};
  p.status = ProbeIgHeader(in, p.width, p.height, console);
  p.next = in.Get();
  p.console = console.out;
  return p;
}

TEST(ProbeIgHeader, ParsesTheSizeFieldsAsDecimalText) {
  struct Case {
    const char* name;
    std::string fields;
    int width, height;
    int next;
  } cases[] = {
      {"two spaces then 48", "  48  16", 48, 16, -1},
      {"48 then two spaces", "48  16  ", 48, 16, -1},
      {"four digits each", "12345678", 1234, 5678, -1},
      {"signs", "  -3  +7", -3, 7, -1},
      {"other white space before the sign", "\t -9\r 12", -9, 12, -1},
      {"no digits", "abcd 2x ", 0, 2, -1},
      {"digits end at a non-digit", "4x12 5 6", 4, 5, -1},
      {"a sign alone", "-   +   ", 0, 0, -1},
      {"the fields stop after sixteen bytes", "   1   2345", 1, 2, '3'},
      {"line feed inside the width field", "48\n 16  ", 48, 0, '\n'},
      {"line feed opening the width field", "\n  48  ", 0, 0, '\n'},
      {"line feed inside the height field", "  48 1\n6", 48, 1, '\n'},
      {"file ends in the width field", "12", 12, 0, -1},
      {"file ends after the signature", "", 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probed p = Probe(test::Bytes(kSignature + c.fields));
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.next, c.next);
    EXPECT_EQ(p.console, "");
  }
}

TEST(ProbeIgHeader, RejectsAnySignatureButTheExactBytes) {
  std::vector<std::vector<std::uint8_t>> bad;
  for (std::size_t i = 0; i < kSignature.size(); ++i) {
    std::vector<std::uint8_t> one = test::Bytes(kSignature + "  48  16");
    one[i] ^= 0x20;  // 'B' becomes 'b', a space becomes a zero byte
    bad.push_back(one);
  }
  bad.push_back(test::Bytes("\xFD" "BRG"));
  bad.push_back(test::Bytes("\xFD" "BRG\n   " "  48  16"));
  bad.push_back({});
  for (const auto& bytes : bad) {
    SCOPED_TRACE(Hex(bytes));
    Probed p = Probe(bytes);
    EXPECT_EQ(p.status, -1);
    EXPECT_EQ(p.width, 777);
    EXPECT_EQ(p.height, 777);
    EXPECT_EQ(p.console, msg::IgHeaderBad());
  }
}

TEST(EncodeIg, WritesTheHeaderAndThreePlanesOfTheLowBits) {
  // Colours 15, 5, 10: bit 3 dropped; B gets 1 1 0, R 1 0 1, G 1 1 0; bits right of x = 2 stay 0.
  IndexedImage image{3, 1, {15, 5, 10}};
  EXPECT_EQ(Hex(EncodeIg(image)), "FD 42 52 47 20 20 20 20 20 20 20 33 20 20 20 31 C0 A0 C0");

  EXPECT_TRUE(EncodeIg(IndexedImage{10000, 1, std::vector<std::uint8_t>(10000)}).empty());
  EXPECT_TRUE(EncodeIg(IndexedImage{4, 2, {1, 2, 3}}).empty());
}

TEST(EncodeIg, ConvertsBackToTheBlockOfItsPixels) {
  struct Case {
    int image_w, image_h, block_w, block_h;
  } cases[] = {
      {16, 4, 16, 4}, {9, 3, 9, 3},   {9, 3, 20, 5},   {20, 10, 9, 3},
      {24, 2, 24, 2}, {1, 1, 1, 1},   {255, 255, 255, 255}, {0, 0, 8, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.image_w) + "x" + std::to_string(c.image_h) + " at " +
                 std::to_string(c.block_w) + "x" + std::to_string(c.block_h));
    IndexedImage image = test::RandomImage(c.image_w, c.image_h, 7);
    std::vector<std::uint8_t> file = EncodeIg(image);
    Probed p = Probe(file);
    EXPECT_EQ(p.width, c.image_w);
    EXPECT_EQ(p.height, c.image_h);
    Converted got = Convert(file, c.block_w, c.block_h);
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.block, Hex(test::BlockOf(image, c.block_w, c.block_h)));
  }
}

}  // namespace
}  // namespace zrk
