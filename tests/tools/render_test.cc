// zrktool render: the sheet's pixels, read back with libpng, show each pattern pixel in
// its palette colour after the plane exchange, inside a one-pixel grid.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "support/test_support.h"
#include "tools/tool_test_support.h"
#include "zrktool/commands/render_command.h"
#include "zrktool/png/png_io.h"
#include "platform/memory_file_system.h"

namespace zrk::tool {
namespace {

constexpr std::uint32_t kGrid = 0x808080;
constexpr std::uint32_t kOutside = 0x303030;

// Two characters: 10 x 3 with two patterns and 5 x 6 with one. Plane R is exchanged.
// Palette word i of SetPalet is 0x0GRB with G = i, R = 15 - i, B = i / 2; RetPalet is grey.
class ToolRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitResourceSet(set_);
    ResourceHeader& h = set_.Header;
    h.CharNo = h.CharNoCopy = 2;
    for (int i = 0; i < 16; ++i) {
      h.SetPalet.Entry[i] = static_cast<std::uint16_t>((i << 8) | ((15 - i) << 4) | (i / 2));
      h.RetPalet.Entry[i] = static_cast<std::uint16_t>(i * 0x111);
    }
    h.PlaneTable.PlaneSegment[1] = 0xE000;
    h.CharRecord[0].SizeX = 10;
    h.CharRecord[0].SizeY = 3;
    h.CharRecord[0].Pattern2Offset = 18;
    h.CharRecord[1].SizeX = 5;
    h.CharRecord[1].SizeY = 6;
    h.CharRecord[1].Pattern1Offset = h.CharRecord[1].Pattern2Offset = h.CharRecord[1].CurrentPatternOffset =
        36;
    // Pattern 1 of character 1: colour x % 8 in row 0, 7 - x % 8 in row 1, 5 in row 2.
    std::vector<std::uint8_t> first(30);
    for (int x = 0; x < 10; ++x) {
      first[x] = static_cast<std::uint8_t>(x % 8);
      first[10 + x] = static_cast<std::uint8_t>(7 - x % 8);
      first[20 + x] = 5;
    }
    std::vector<std::uint8_t> third(30, 0);
    third[29] = 6;  // bottom right
    blocks_ = {test::BlockOf(test::Picture(10, 3, first), 10, 3),
               test::BlockOf(test::Picture(10, 3, std::vector<std::uint8_t>(30, 1)), 10, 3),
               test::BlockOf(test::Picture(5, 6, third), 5, 6)};
    fs_.files["s.zrk"] = test::ResourceBytes(set_, blocks_);
  }

  test::RgbPixels Render(const std::vector<std::string>& options, int want_status = 0) {
    std::vector<std::string> args = {"s.zrk", "-o", "s.png"};
    args.insert(args.end(), options.begin(), options.end());
    BufferConsole console;
    EXPECT_EQ(RunRender(args, fs_, console), want_status) << console.err;
    return test::DecodeRgb(fs_.files["s.png"]);
  }

  ResourceSet set_;
  std::vector<std::vector<std::uint8_t>> blocks_;
  MemoryFileSystem fs_;
};

// The colour of palette word w as the PNG holds it.
std::uint32_t Colour(std::uint16_t w) {
  return (std::uint32_t{(w >> 4) & 15u} * 17 << 16) | (std::uint32_t{(w >> 8) & 15u} * 17 << 8) |
         ((w & 15u) * 17);
}

TEST_F(ToolRenderTest, PixelsShowThePaletteColourOfTheExchangedColourNumber) {
  const Palette& set = set_.Header.SetPalet;
  const Palette& ret = set_.Header.RetPalet;
  // Cells are 10 x 6 (the largest character); cell (row j, column p) starts at
  // x = 1 + p * (10 * scale + 1), y = 1 + j * (6 * scale + 1).
  struct Point {
    const char* name;
    int x, y;         // in pattern pixels within the cell
    int row, column;  // cell
    std::uint16_t set_word, ret_word;
  } points[] = {
      // Colour 0..7 with plane R moved to bit 3: 2 -> 8, 3 -> 9, 6 -> 12, 7 -> 13.
      {"colour 1 stays", 1, 0, 0, 0, set.Entry[1], ret.Entry[1]},
      {"colour 2 shows as 8", 2, 0, 0, 0, set.Entry[8], ret.Entry[8]},
      {"colour 3 shows as 9", 3, 0, 0, 0, set.Entry[9], ret.Entry[9]},
      {"colour 7 shows as 13", 0, 1, 0, 0, set.Entry[13], ret.Entry[13]},
      {"colour 6 shows as 12", 1, 1, 0, 0, set.Entry[12], ret.Entry[12]},
      {"colour 5 stays", 9, 2, 0, 0, set.Entry[5], ret.Entry[5]},
      {"last column of a 10-wide row", 9, 0, 0, 0, set.Entry[1], ret.Entry[1]},
      {"second pattern beside the first", 4, 2, 0, 1, set.Entry[1], ret.Entry[1]},
      {"second character, colour 0", 0, 0, 1, 0, set.Entry[0], ret.Entry[0]},
      {"second character, one block for both patterns", 4, 5, 1, 1, set.Entry[12], ret.Entry[12]},
  };
  for (int scale : {1, 3}) {
    for (bool use_ret : {false, true}) {
      SCOPED_TRACE("scale " + std::to_string(scale) + (use_ret ? " RetPalet" : " SetPalet"));
      std::vector<std::string> options = {"--scale", std::to_string(scale)};
      if (use_ret) options.insert(options.end(), {"--palette", "ret"});
      const test::RgbPixels png = Render(options);
      ASSERT_EQ(png.width, 1 + 2 * (10 * scale + 1));
      ASSERT_EQ(png.height, 1 + 2 * (6 * scale + 1));
      for (const Point& p : points) {
        SCOPED_TRACE(p.name);
        const int left = 1 + p.column * (10 * scale + 1) + p.x * scale;
        const int top = 1 + p.row * (6 * scale + 1) + p.y * scale;
        // Every pixel of the scaled square has the colour.
        for (int dy = 0; dy < scale; ++dy) {
          for (int dx = 0; dx < scale; ++dx) {
            EXPECT_EQ(png.At(left + dx, top + dy), Colour(use_ret ? p.ret_word : p.set_word));
          }
        }
      }
      EXPECT_EQ(png.At(0, 0), kGrid);
      EXPECT_EQ(png.At(10 * scale + 1, 5), kGrid);  // between the columns
      EXPECT_EQ(png.At(5, 6 * scale + 1), kGrid);   // between the rows
      EXPECT_EQ(png.At(png.width - 1, png.height - 1), kGrid);
      EXPECT_EQ(png.At(1, 1 + 3 * scale), kOutside);              // below the 3-line character
      EXPECT_EQ(png.At(1 + 5 * scale, 2 + 6 * scale), kOutside);  // right of the 5-wide one
    }
  }
}

TEST_F(ToolRenderTest, FaultyFilesAndBadOptionsWriteNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::uint8_t> file;
    int want_status;
    std::string want_err;
  } cases[] = {
      {"a block past the end",
       {"s.zrk", "-o", "s.png"},
       std::vector<std::uint8_t>(fs_.files["s.zrk"].begin(), fs_.files["s.zrk"].end() - 1),
       1,
       "zrktool render: s.zrk: character 2 pattern 1: its 18-byte block at offset 36 does not lie inside the "
       "file "
       "(363 bytes); see zrktool info\n"},
      {"no character",
       {"s.zrk", "-o", "s.png"},
       [] {
         ResourceSet set;
         InitResourceSet(set);
         return test::ResourceBytes(set, {});
       }(),
       1,
       "zrktool render: s.zrk: CharNo is 0: no character to render\n"},
      {"a palette that is neither set, ret nor a source",
       {"s.zrk", "-o", "s.png", "--palette", "get"},
       fs_.files["s.zrk"],
       1,
       "zrktool render: 'get': not sixteen 0xGRB values (or a MAG file) as SetPalet= takes them; zrkmake says:\n"
       "Can't open [get]\n"},
      {"scale 0",
       {"s.zrk", "-o", "s.png", "--scale", "0"},
       fs_.files["s.zrk"],
       2,
       "zrktool render: --scale '0': must be a whole number 1..8 (see zrktool render --help)\n"},
      {"no output",
       {"s.zrk"},
       fs_.files["s.zrk"],
       2,
       "zrktool render: the output is missing: give -o OUT.png (see zrktool render --help)\n"},
      {"the output is the input",
       {"s.zrk", "-o", "s.zrk"},
       fs_.files["s.zrk"],
       1,
       "zrktool render: will not write s.zrk: it is the input s.zrk (nothing was written)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.files["s.zrk"] = c.file;
    BufferConsole console;
    EXPECT_EQ(RunRender(c.args, fs, console), c.want_status);
    EXPECT_EQ(console.err, c.want_err);
    EXPECT_EQ(console.out, "");
    EXPECT_EQ(fs.files.count("s.png"), 0u);
    EXPECT_EQ(fs.files["s.zrk"], c.file);
  }
}

// A 255 x 255 character of noise at scale 8: a sheet of 4083 x 2042 whose PNG is several
// pieces long.
std::unique_ptr<RowPicture> LargeSheet() {
  ResourceSet set;
  InitResourceSet(set);
  set.Header.CharNo = set.Header.CharNoCopy = 1;
  set.Header.CharRecord[0].SizeX = set.Header.CharRecord[0].SizeY = 255;
  const ResourceReport report =
      InspectResource(test::ResourceBytes(set, {test::BlockOf(test::RandomImage(255, 255, 7), 255, 255)}));
  SheetOptions options;
  options.scale = 8;
  return SheetPicture(report, options);
}

// The encoder asks for each row once, in order, hands the PNG over in pieces of at most 64 KiB,
// and the PNG decodes to the rows as drawn.
TEST(ToolRenderStream, TheSheetIsEncodedRowByRow) {
  const std::unique_ptr<RowPicture> picture = LargeSheet();
  ASSERT_EQ(picture->width(), 4083);
  ASSERT_EQ(picture->height(), 2042);
  int rows_drawn = 0;
  std::vector<std::uint8_t> png;
  const bool ok = StreamIndexedPng(
      picture->width(), picture->height(), picture->Palette(),
      [&](int y, std::span<std::uint8_t> indexes) {
        EXPECT_EQ(y, rows_drawn);
        picture->DrawRow(y, indexes);
        ++rows_drawn;
      },
      [&](std::span<const std::uint8_t> piece) {
        EXPECT_LE(piece.size(), std::size_t{65536});
        png.insert(png.end(), piece.begin(), piece.end());
        return true;
      });
  ASSERT_TRUE(ok);
  EXPECT_EQ(rows_drawn, 2042);

  PngPicture decoded;
  std::string reason;
  ASSERT_EQ(ReadPng(png, 1 << 16, decoded, reason), PngStatus::kOk) << reason;
  ASSERT_TRUE(decoded.indexed);
  const std::span<const Rgb> palette = picture->Palette();
  ASSERT_EQ(decoded.palette.size(), palette.size());
  for (std::size_t i = 0; i < palette.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(decoded.palette[i].r, palette[i].r);
    EXPECT_EQ(decoded.palette[i].g, palette[i].g);
    EXPECT_EQ(decoded.palette[i].b, palette[i].b);
  }
  std::vector<std::uint8_t> row(4083);
  for (int y = 0; y < 2042; ++y) {
    picture->DrawRow(y, row);
    ASSERT_TRUE(std::equal(row.begin(), row.end(), decoded.pixels.begin() + std::ptrdiff_t{4083} * y)) << "row " << y;
  }
}

// A sink that refuses bytes ends the encoding with a failure.
TEST(ToolRenderStream, ARefusingSinkFailsTheEncoding) {
  const std::unique_ptr<RowPicture> picture = LargeSheet();
  int pieces = 0;
  EXPECT_FALSE(StreamIndexedPng(
      picture->width(), picture->height(), picture->Palette(),
      [&](int y, std::span<std::uint8_t> indexes) { picture->DrawRow(y, indexes); },
      [&](std::span<const std::uint8_t>) { return ++pieces == 1; }));
  EXPECT_EQ(pieces, 2);
}

TEST(ToolRenderExample, FishShowsInTheMagPaletteWithPlaneBExchanged) {
  std::ifstream in(std::filesystem::path(ZRK_SOURCE_DIR) / "tests/e2e/data/demo.zrk", std::ios::binary);
  MemoryFileSystem fs;
  fs.files["demo.zrk"].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  BufferConsole console;
  ASSERT_EQ(RunRender({"demo.zrk", "-o", "demo.png"}, fs, console), 0);
  const test::RgbPixels png = test::DecodeRgb(fs.files["demo.png"]);
  // Four rows of cells 44 x 37 (the widest and the highest character).
  ASSERT_EQ(png.width, 1 + 2 * 45);
  ASSERT_EQ(png.height, 1 + 4 * 38);
  // The fish (examples/make_images.cc) is clear at its corner, blue (1) and cyan (5) in
  // its chequered body. Plane B is exchanged: 1 shows as 8, 5 as 12; SetPalet comes from
  // ghost1.mag: 0 is 0x002, 8 is 0x62F, 12 is 0xE6F.
  EXPECT_EQ(png.At(1 + 0, 1 + 0), 0x000022u);
  EXPECT_EQ(png.At(1 + 17, 1 + 11), 0x2266FFu);
  EXPECT_EQ(png.At(1 + 21, 1 + 11), 0x66EEFFu);
  EXPECT_EQ(png.At(1 + 45 + 21, 1 + 11), 0x66EEFFu);  // the second frame's body
  // The script as the palette source, before its exchange, draws the same PNG, bytes and all.
  const std::filesystem::path examples = std::filesystem::path(ZRK_SOURCE_DIR) / "examples";
  for (const char* name : {"demo.zrc", "ghost1.mag"}) {
    std::ifstream file(examples / name, std::ios::binary);
    fs.files[name].assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  for (const std::vector<std::string>& view : {std::vector<std::string>{}, std::vector<std::string>{"--screen"}}) {
    SCOPED_TRACE(view.empty() ? "sheet" : "screen");
    std::vector<std::string> args = {"demo.zrk", "-o", "own.png"};
    args.insert(args.end(), view.begin(), view.end());
    ASSERT_EQ(RunRender(args, fs, console), 0);
    args[2] = "given.png";
    args.insert(args.end(), {"--palette", "demo.zrc"});
    ASSERT_EQ(RunRender(args, fs, console), 0) << console.err;
    EXPECT_EQ(fs.files["given.png"], fs.files["own.png"]);
  }
  // Sixteen values: colour number 1 (the fish's blue) shows entry 1 where plane B moved it.
  ASSERT_EQ(RunRender({"demo.zrk", "-o", "v.png", "--palette", "0,0xF00,0,0,0,0,0,0,0,0,0,0,0,0,0,0"}, fs, console), 0);
  EXPECT_EQ(test::DecodeRgb(fs.files["v.png"]).At(1 + 17, 1 + 11), 0x00FF00u);
}

}  // namespace
}  // namespace zrk::tool

#endif  // ZRKTOOL_PATH
