// The MAG header reader: the signature test, where the header lies behind the comment, width
// and height from the edges, the 256-colour refusal and the import of the palette.
#include "image/mag_header.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "base/messages.h"
#include "support/test_support.h"
#include "platform/memory_file_system.h"

namespace zrk {
namespace {

// Console text in the tool's code page.
std::string Sjis(std::string_view utf8) {
  // A string that code page 932 cannot hold fails the check without stopping the test, and the
  // empty fallback keeps the dereference of an empty optional out of the way.
  std::optional<std::string> s = msg::ToCp932(utf8);
  EXPECT_TRUE(s.has_value()) << utf8;
  return s.value_or("");
}

// The parts of a MAG file that the header reader looks at.
struct MagParts {
  // Eight bytes long, with two trailing spaces. Dropping one of them moves the first comment byte,
  // 'Z', into the eighth place.
  std::string signature = "MAKI02  ";
  std::string comment = "ZRK user              comment";
  bool end_mark = true;  // end the comment with 0x1A
  std::uint8_t mode = 0;
  // The edges are inclusive, so the defaults give a width of 71 - 8 + 1 = 64 and a height of 99 -
  // 0 + 1 = 100.
  std::int16_t x1 = 8, y1 = 0, x2 = 71, y2 = 99;
  std::array<std::uint8_t, 48> palette{};
};

// Lays the parts out in file order: signature, comment, optional 0x1A, 32 header bytes, 48 palette
// bytes. No pixel data follows, so the result serves only readers that stop at the palette.
std::vector<std::uint8_t> Build(const MagParts& p) {
  std::vector<std::uint8_t> f(p.signature.begin(), p.signature.end());
  f.insert(f.end(), p.comment.begin(), p.comment.end());
  if (p.end_mark) f.push_back(0x1A);
  std::uint8_t h[32] = {};
  h[3] = p.mode;
  // The cast keeps the bit pattern of a negative edge: -32768 is stored as 00 80.
  PutU16Le(h + 4, static_cast<std::uint16_t>(p.x1));
  PutU16Le(h + 6, static_cast<std::uint16_t>(p.y1));
  PutU16Le(h + 8, static_cast<std::uint16_t>(p.x2));
  PutU16Le(h + 10, static_cast<std::uint16_t>(p.y2));
  // 80 is the 32 header bytes plus the 48 palette bytes, which is the first offset behind the
  // palette when counted from the start of the header.
  PutU32Le(h + 12, 80);
  f.insert(f.end(), h, h + 32);
  f.insert(f.end(), p.palette.begin(), p.palette.end());
  return f;
}

// Starts from the default parts, so a table row states only what differs from a good file. The
// parameter is a plain function pointer, so the lambdas passed in cannot capture anything.
MagParts With(void (*edit)(MagParts&)) {
  MagParts p;
  edit(p);
  return p;
}

TEST(MagHeaderTest, Probe) {
  struct Case {
    const char* name;
    MagParts parts;
    // Rows with status -1 expect 7 x 7, the values the variables hold before the call: a refused
    // header must leave both outputs alone.
    std::int16_t status, width, height;
    std::string out;  // UTF-8
  };
  const std::string not_mag = "ＭＡＧ形式ファイルではありません\n";
  const std::string colours256 = "申し訳ありません、現在 ２５６色データはサポートしていません.\n";
  const Case cases[] = {
      {"edges 8..71 x 0..99", MagParts{}, 0, 64, 100, ""},
      {"one trailing space", With([](MagParts& p) { p.signature = "MAKI02 "; }), -1, 7, 7, not_mag},
      {"another version digit", With([](MagParts& p) { p.signature = "MAKI01  "; }), -1, 7, 7, not_mag},
      {"line feed in the signature", With([](MagParts& p) { p.signature = "MAKI\n02  "; }), -1, 7, 7,
       not_mag},
      {"256 colours", With([](MagParts& p) { p.mode = 0x80; }), -1, 7, 7, colours256},
      {"other screen-mode bits", With([](MagParts& p) { p.mode = 0x7F; }), 0, 64, 100, ""},
      // 1024 comment bytes without 0x1A: the header is the next byte.
      {"no end mark within 1024 bytes", With([](MagParts& p) {
         p.comment = std::string(1024, 'c');
         p.end_mark = false;
       }),
       0, 64, 100, ""},
      {"end mark as the 1024th byte", With([](MagParts& p) { p.comment = std::string(1023, 'c'); }), 0, 64,
       100, ""},
      // Widths and heights wrap in 16 bits and are not range-checked.
      {"16-bit arithmetic", With([](MagParts& p) {
         // The width is 32767 + 32768 + 1 = 65536, which wraps to 0 in 16 bits. The height is 5 -
         // 10 + 1 = -4 and is still reported with status 0.
         p.x1 = -32768;
         p.x2 = 32767;
         p.y1 = 10;
         p.y2 = 5;
       }),
       0, 0, -4, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.files["x.mag"] = Build(c.parts);
    ByteStream in(fs.files["x.mag"]);
    BufferConsole console;
    std::int16_t width = 7, height = 7;
    EXPECT_EQ(ProbeMagHeader(in, width, height, console), c.status);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(console.out, Sjis(c.out));
    EXPECT_EQ(console.err, "");
  }
}

TEST(MagHeaderTest, HeaderPositionWithoutEndMarkInAShortFile) {
  // Also when the file ends inside the skipped bytes, the header counts from 8 + 1024.
  MemoryFileSystem fs;
  // Ten bytes: the full signature and two comment bytes, with neither an end mark nor a header.
  fs.files["x.mag"] = {'M', 'A', 'K', 'I', '0', '2', ' ', ' ', 'a', 'b'};
  ByteStream in(fs.files["x.mag"]);
  // Reading the signature moves the stream past its 8 bytes. The skip has to follow it, since its
  // 1024 bytes are counted from there.
  ASSERT_TRUE(ReadMagSignature(in));
  EXPECT_EQ(SkipToMagHeader(in), 8u + 1024u);
  // Each byte past the end reads as 0xFF, so the 16-bit edge becomes 0xFFFF, which is -1 when
  // signed, and the 32-bit offset has all its bits set.
  MagHeader h = ReadMagHeader(in);
  EXPECT_EQ(h.X1, -1);
  EXPECT_EQ(h.FlagAOffset, 0xFFFFFFFFu);
  EXPECT_EQ(h.Palette[47], 0xFF);
}

// Each palette entry is three bytes in the order G, R, B, and the word is 0xGRB. The low four bits
// are cut off, not rounded: 9F 8F 7F gives 0x987 and 01 02 03 gives 0x000.
TEST(MagHeaderTest, LoadPaletteTakesTheHighFourBitsOfGRB) {
  struct Entry {
    std::uint8_t g, r, b;
    std::uint16_t word;
  };
  const Entry entries[16] = {
      {0xFF, 0x80, 0x0F, 0xF80}, {0xC0, 0xC0, 0xC0, 0xCCC}, {0x00, 0x00, 0x00, 0x000},
      {0x0F, 0xF0, 0x1F, 0x0F1}, {0x12, 0x34, 0x56, 0x135}, {0xFF, 0xFF, 0xFF, 0xFFF},
      {0xA0, 0x00, 0x00, 0xA00}, {0x00, 0xB7, 0x00, 0x0B0}, {0x00, 0x00, 0xC8, 0x00C},
      {0x10, 0x20, 0x30, 0x123}, {0x9F, 0x8F, 0x7F, 0x987}, {0x01, 0x02, 0x03, 0x000},
      {0xE1, 0xD2, 0xC3, 0xEDC}, {0x40, 0x50, 0x60, 0x456}, {0x70, 0x80, 0x90, 0x789},
      {0xF0, 0x0F, 0x55, 0xF05},
  };
  MagParts parts;
  for (int i = 0; i < 16; ++i) {
    parts.palette[3 * i] = entries[i].g;
    parts.palette[3 * i + 1] = entries[i].r;
    parts.palette[3 * i + 2] = entries[i].b;
  }
  MemoryFileSystem fs;
  fs.files["pal.mag"] = Build(parts);
  ResourceSet set;
  InitResourceSet(set);
  // Taken before the load, to show that the import changes SetPalet and leaves RetPalet as it was.
  const Palette ret = set.Header.RetPalet;
  BufferConsole console;
  ASSERT_EQ(LoadMagPalette(set, "pal.mag", fs, console), 0);
  EXPECT_EQ(console.out, "");
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(set.Header.SetPalet.Entry[i], entries[i].word);
  }
  EXPECT_EQ(set.Header.RetPalet.Entry, ret.Entry);
}

// Covers a file that cannot be opened and two that open but are refused. The refusals print the
// reason first and then a line with the file name. Mode 0x81 shows that another bit beside 0x80
// does not prevent the refusal.
TEST(MagHeaderTest, LoadPaletteFailuresLeaveSetPaletAsItWas) {
  struct Case {
    const char* name;
    bool present;
    MagParts parts;
    std::string out;  // UTF-8
  };
  const Case cases[] = {
      {"missing file", false, MagParts{}, "Can't open [p.mag]\n"},
      {"not MAG", true, With([](MagParts& p) { p.signature = "MAKI02 "; }),
       "ＭＡＧ形式ファイルではありません\nError file name : [p.mag]\n"},
      {"256 colours", true, With([](MagParts& p) { p.mode = 0x81; }),
       "申し訳ありません、現在 ２５６色データはサポートしていません.\nError file name : [p.mag]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    MagParts parts = c.parts;
    // This palette would import as 0x777 in every entry, a value that differs from all the marks
    // set below, so even a partly done import would show.
    parts.palette.fill(0x77);
    if (c.present) fs.files["p.mag"] = Build(parts);
    ResourceSet set;
    InitResourceSet(set);
    for (int i = 0; i < 16; ++i) set.Header.SetPalet.Entry[i] = static_cast<std::uint16_t>(0x100 + i);
    const ResourceSet before = set;
    BufferConsole console;
    EXPECT_EQ(LoadMagPalette(set, "p.mag", fs, console), -1);
    EXPECT_EQ(console.out, Sjis(c.out));
    EXPECT_EQ(console.err, "");
    EXPECT_EQ(set.Header.SetPalet.Entry, before.Header.SetPalet.Entry);
    EXPECT_EQ(set.Header.RetPalet.Entry, before.Header.RetPalet.Entry);
  }
}

}  // namespace
}  // namespace zrk

namespace zrk {
namespace {

// The header found in one pass over the file's bytes is the one the stream readers find
// from its first byte: after the first 0x1A within 1024 bytes, else 1024 bytes in, the
// bytes past the end reading as 0xFF.
TEST(MagHeaderTest, FindingTheHeaderInBytesAgreesWithTheStreamReaders) {
  // The filler runs from 0x20 to 0x6F, so it never holds a stray 0x1A or a 0xFF that could pass
  // for a byte past the end. Neighbouring bytes differ, so a header read one byte off gives other
  // values.
  auto file = [](std::size_t mark, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(0x20 + (i * 7) % 0x50);
    if (mark < size) bytes[mark] = 0x1A;
    return bytes;
  };
  struct Case {
    const char* name;
    std::size_t mark;  // where the 0x1A is; past the size for none
    std::size_t size;
    std::uint64_t at;  // where the header starts
  };
  // A mark at m puts the header at m + 1, so a mark at 1023 and no mark at all both give 1024.
  // With the mark at 40 and a size of 90, only 49 of the 80 header and palette bytes exist, and
  // the other 31 read as 0xFF.
  const Case cases[] = {
      {"mark after a short comment", 40, 200, 41},
      {"mark as the first byte", 0, 100, 1},
      {"mark as the 1024th byte", 1023, 1200, 1024},
      {"mark as the 1025th byte is not looked for", 1024, 1200, 1024},
      {"no mark at all", 5000, 1200, 1024},
      {"file ends inside the header", 40, 90, 41},
      {"file ends with the mark", 59, 60, 60},
      {"file shorter than the comment limit, no mark", 5000, 300, 1024},
      {"empty file", 5000, 0, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> bytes = file(c.mark, c.size);
    ByteStream in(bytes);
    // These bytes carry no signature, so the position counts from 0 here. The skip must come
    // before ReadMagHeader, which reads from where the stream stands.
    const std::uint64_t stream_at = SkipToMagHeader(in);
    const MagHeader from_stream = ReadMagHeader(in);
    MagHeader found;
    EXPECT_EQ(FindMagHeader(bytes, found), c.at);
    EXPECT_EQ(stream_at, c.at);
    EXPECT_EQ(found.X1, from_stream.X1);
    EXPECT_EQ(found.Y2, from_stream.Y2);
    EXPECT_EQ(found.ScreenMode, from_stream.ScreenMode);
    EXPECT_EQ(found.FlagAOffset, from_stream.FlagAOffset);
    EXPECT_EQ(found.PixelSize, from_stream.PixelSize);
    EXPECT_EQ(test::Hex(found.Palette), test::Hex(from_stream.Palette));
  }
}

}  // namespace
}  // namespace zrk
