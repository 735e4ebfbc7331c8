// zrktool render --screen: pixels read back from the PNG at the band shade and its end, a
// character's corner, the overlap outline, the band bar, in both palettes, a character that
// shows its first pattern, one clipped at the screen's corner, and the same at scale 2.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/memory_file_system.h"
#include "support/test_support.h"
#include "tools/tool_test_support.h"
#include "zrktool/commands/screen_render.h"
#include "zrktool/cli/zrktool.h"

namespace zrk::tool {
namespace {

std::uint32_t Packed(const Rgb& c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

std::uint32_t Sum(const Rgb& a, const Rgb& b) {
  return Packed({static_cast<std::uint8_t>(a.r + b.r), static_cast<std::uint8_t>(a.g + b.g),
                 static_cast<std::uint8_t>(a.b + b.b)});
}

// Character 1: 10 x 6 at (100, 60) in the band 50..150. Character 2: 8 x 8 at (300, 250) in
// the band 200..400, its patterns at offset 36. SetPalet entry i is 0x0GRB with every
// intensity i.
ResourceSet TwoCharacters() {
  ResourceSet set;
  InitResourceSet(set);
  ResourceHeader& h = set.Header;
  h.CharNo = h.CharNoCopy = 2;
  for (int i = 0; i < 16; ++i) h.SetPalet.Entry[i] = static_cast<std::uint16_t>(i * 0x111);
  CharRecord& a = h.CharRecord[0];
  a.SizeX = 10;
  a.SizeY = 6;
  a.DispMinY = 50;
  a.DispMaxY = 150;
  a.DispX = 100;
  a.DispY = 60;
  CharRecord& b = h.CharRecord[1];
  b.SizeX = b.SizeY = 8;
  b.DispMinY = 200;
  b.DispMaxY = 400;
  b.DispX = 300;
  b.DispY = 250;
  b.Pattern1Offset = b.Pattern2Offset = b.CurrentPatternOffset = 36;
  return set;
}

// Character 1's block: top-left pixel colour 3, the rest 1.
std::vector<std::uint8_t> FirstBlock() {
  std::vector<std::uint8_t> first(60, 1);
  first[0] = 3;
  return test::BlockOf(test::Picture(10, 6, first), 10, 6);
}

// An 8 x 8 block of one colour.
std::vector<std::uint8_t> PlainBlock(int colour) {
  return test::BlockOf(test::Picture(8, 8, std::vector<std::uint8_t>(64, static_cast<std::uint8_t>(colour))), 8, 8);
}

// TwoCharacters, character 2 all colour 2.
TEST(ScreenRender, BandsCornersAndOutlinesAtScaleOneAndTwo) {
  MemoryFileSystem fs;
  fs.files["s.zrk"] = test::ResourceBytes(TwoCharacters(), {FirstBlock(), PlainBlock(2)});
  const auto grey = [](int i) { return std::uint32_t(i * 17) * 0x010101u; };

  for (int s : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(s));
    BufferConsole console;
    ASSERT_EQ(RunZrktool({"render", "s.zrk", "--screen", "-o", "s.png", "--scale", std::to_string(s)}, fs, console), 0)
        << console.err;
    const test::RgbPixels png = test::DecodeRgb(fs.files["s.png"]);
    ASSERT_EQ(png.width, 640 * s);
    ASSERT_EQ(png.height, 400 * s);
    struct Point {
      const char* what;
      int x, y;  // screen pixels; the top-left output pixel of each is read
      std::uint32_t want;
    };
    const std::vector<Point> points = {
        {"above every band", 10, 10, Packed(kScreenBackground)},
        {"band of character 1", 10, 50, Sum(kScreenBackground, kBandShade[0])},
        {"last line of band 1", 500, 149, Sum(kScreenBackground, kBandShade[0])},
        {"band of character 2", 10, 399, Sum(kScreenBackground, kBandShade[1])},
        {"between the bands", 10, 170, Packed(kScreenBackground)},
        {"corner of character 1", 100, 60, grey(3)},
        {"next pixel", 101, 60, grey(1)},
        {"bottom-right of character 1", 109, 65, grey(1)},
        {"inside the 7 extra columns", 112, 62, Sum(kScreenBackground, kBandShade[0])},
        {"corner of character 2", 300, 250, grey(2)},
        {"band bar of character 1", BandBarColumn(0), 100, Packed(kMarkColour[0])},
        {"band bar of character 2", BandBarColumn(1), 300, Packed(kMarkColour[1])},
    };
    for (const Point& p : points) {
      SCOPED_TRACE(p.what);
      EXPECT_EQ(png.At(p.x * s, p.y * s), p.want);
    }
    // The outline lies one output pixel outside the rectangle of 10 + 7 columns and 6 lines.
    const std::uint32_t mark = Packed(kMarkColour[0]);
    EXPECT_EQ(png.At(100 * s - 1, 60 * s - 1), mark);
    EXPECT_EQ(png.At(117 * s, 66 * s), mark);
    EXPECT_EQ(png.At(110 * s, 60 * s - 1), mark);
    EXPECT_EQ(png.At(117 * s, 63 * s), mark);
    EXPECT_EQ(png.At(116 * s, 63 * s), Sum(kScreenBackground, kBandShade[0]));
    EXPECT_EQ(png.At(100 * s - 1, 66 * s + 1), Sum(kScreenBackground, kBandShade[0]));
  }
}

// TwoCharacters and a third; colours are written out as numbers. RetPalet entry i is red
// i * 17. Character 1's top-left pixel is colour 3, the rest 1; character 2's pattern 1 is all
// colour 2 and its pattern 2 (at offset 60) all colour 5; character 3, 8 x 8 at (632, 396)
// with no band and all colour 4, has its outline and number cross the right and bottom
// edges, and its number goes left of it.
TEST(ScreenRender, PaletteBandEndFirstPatternsAndTheClippedCorner) {
  ResourceSet set = TwoCharacters();
  ResourceHeader& h = set.Header;
  h.CharNo = h.CharNoCopy = 3;
  for (int i = 0; i < 16; ++i) h.RetPalet.Entry[i] = static_cast<std::uint16_t>(i << 4);
  h.CharRecord[1].Pattern2Offset = 60;
  CharRecord& c = h.CharRecord[2];
  c.SizeX = c.SizeY = 8;
  c.DispMinY = c.DispMaxY = 0;
  c.DispX = 632;
  c.DispY = 396;
  c.Pattern1Offset = c.Pattern2Offset = c.CurrentPatternOffset = 84;
  MemoryFileSystem fs;
  fs.files["s.zrk"] = test::ResourceBytes(set, {FirstBlock(), PlainBlock(2), PlainBlock(5), PlainBlock(4)});

  struct Point {
    const char* what;
    int x, y;  // screen pixels; the top-left output pixel of each is read
    std::uint32_t set, ret;
  };
  const std::vector<Point> points = {
      {"last line of band 1", 10, 149, 0x280000, 0x280000},
      {"the line DispMaxY, below band 1", 10, 150, 0x000000, 0x000000},
      {"corner of character 1", 100, 60, 0x333333, 0x330000},
      {"next pixel", 101, 60, 0x111111, 0x110000},
      {"character 2 shows pattern 1", 300, 250, 0x222222, 0x220000},
      {"its last pixel", 307, 257, 0x222222, 0x220000},
      {"character 3 in the corner", 632, 396, 0x444444, 0x440000},
      {"the screen's last pixel", 639, 399, 0x444444, 0x440000},
      {"left edge in band 2", 0, 399, 0x002800, 0x002800},
      {"top-left", 0, 0, 0x000000, 0x000000},
  };
  // Character 3 at scale 1: outline on line 395 and column 631; its number "3" (rows of the
  // font 110, 001, 010 from line 395, two pixels a font pixel) from column 623.
  const std::vector<Point> corner = {
      {"outline top-left", 631, 395, 0x60A0FF, 0x60A0FF},
      {"outline top at the right edge", 639, 395, 0x60A0FF, 0x60A0FF},
      {"outline left at the bottom edge", 631, 399, 0x60A0FF, 0x60A0FF},
      {"number row 1", 623, 395, 0x60A0FF, 0x60A0FF},
      {"number row 1 end", 626, 396, 0x60A0FF, 0x60A0FF},
      {"number row 2", 627, 397, 0x60A0FF, 0x60A0FF},
      {"number row 2 end", 628, 398, 0x60A0FF, 0x60A0FF},
      {"number row 3, cut by the bottom edge", 625, 399, 0x60A0FF, 0x60A0FF},
      {"number row 3, first column unset", 623, 399, 0x002800, 0x002800},
      {"between number and outline", 630, 397, 0x002800, 0x002800},
      {"band bar of character 2 beside the number", 622, 395, 0x60FF60, 0x60FF60},
      {"inside the rectangle, right of the pattern", 631, 396, 0x60A0FF, 0x60A0FF},
  };
  for (const char* palette : {"set", "ret"}) {
    for (int s : {1, 2}) {
      SCOPED_TRACE(std::string(palette) + " scale " + std::to_string(s));
      BufferConsole console;
      ASSERT_EQ(RunZrktool({"render", "s.zrk", "--screen", "-o", "s.png", "--palette", palette, "--scale",
                            std::to_string(s)},
                           fs, console),
                0)
          << console.err;
      const test::RgbPixels png = test::DecodeRgb(fs.files["s.png"]);
      ASSERT_EQ(png.width, 640 * s);
      ASSERT_EQ(png.height, 400 * s);
      const bool ret = std::string(palette) == "ret";
      for (const Point& p : points) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(png.At(p.x * s, p.y * s), ret ? p.ret : p.set);
      }
      if (s != 1) continue;
      for (const Point& p : corner) {
        SCOPED_TRACE(p.what);
        EXPECT_EQ(png.At(p.x, p.y), ret ? p.ret : p.set);
      }
    }
  }

  // Each row is drawn within its own bytes: guard bytes on both sides of it stay as they were.
  const ResourceReport report = InspectResource(fs.files["s.zrk"]);
  for (int s : {1, 2}) {
    SCOPED_TRACE("guards at scale " + std::to_string(s));
    SheetOptions options;
    options.screen = true;
    options.scale = s;
    const std::unique_ptr<RowPicture> picture = ScreenPicture(report, options);
    constexpr std::size_t kGuard = 64;
    const std::size_t width = static_cast<std::size_t>(picture->width());
    std::vector<std::uint8_t> buffer(width + 2 * kGuard, 0xEE);
    for (int y = 0; y < picture->height(); ++y) {
      picture->DrawRow(y, std::span(buffer).subspan(kGuard, width));
      const auto untouched = [](std::uint8_t v) { return v == 0xEE; };
      ASSERT_TRUE(std::all_of(buffer.begin(), buffer.begin() + kGuard, untouched)) << "row " << y;
      ASSERT_TRUE(std::all_of(buffer.end() - kGuard, buffer.end(), untouched)) << "row " << y;
    }
  }
}

TEST(ScreenRender, RefusesAFileWithoutCharacters) {
  ResourceSet set;
  InitResourceSet(set);
  MemoryFileSystem fs;
  fs.files["s.zrk"] = test::ResourceBytes(set, {});
  BufferConsole console;
  EXPECT_EQ(RunZrktool({"render", "s.zrk", "--screen", "-o", "s.png"}, fs, console), 1);
  EXPECT_EQ(fs.files.count("s.png"), 0u);
}

}  // namespace
}  // namespace zrk::tool

#endif  // ZRKTOOL_PATH
