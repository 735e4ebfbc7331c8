// zrktool render --screen: pixels read back from the PNG at the band shade, a character's
// corner, the overlap outline, the band bar, and the same points at scale 2.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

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

// Character 1: 10 x 6 at (100, 60) in the band 50..150, top-left pixel colour 3, the rest 1.
// Character 2: 8 x 8 at (300, 250) in the band 200..400, all colour 2. SetPalet entry i is
// 0x0GRB with every intensity i.
TEST(ScreenRender, BandsCornersAndOutlinesAtScaleOneAndTwo) {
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
  std::vector<std::uint8_t> first(60, 1);
  first[0] = 3;
  MemoryFileSystem fs;
  fs.files["s.zrk"] = test::ResourceBytes(set, {test::BlockOf(test::Picture(10, 6, first), 10, 6),
                                                test::BlockOf(test::Picture(8, 8, std::vector<std::uint8_t>(64, 2)), 8, 8)});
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
