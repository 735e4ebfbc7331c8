// zrktool convert and show: reading PNGs, indexing pictures, the format limits, the
// SetPalet line, and round trips PNG -> convert -> show -> PNG for every format.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include <filesystem>

#include "base/byte_stream.h"
#include "base/resource_set.h"
#include "image/mag_header.h"
#include "support/fixtures.h"
#include "support/test_support.h"
#include "tools/tool_test_support.h"
#include "zrktool/commands/convert_command.h"
#include "zrktool/png/png_io.h"
#include "zrktool/commands/show_command.h"
#include "platform/real_file_system.h"
#include "platform/memory_file_system.h"

namespace zrk::tool {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test::RunIn;
using test::ToolRun;

// A 9 x 9 picture of indexes 0..2, so that every Adam7 pass has pixels.
std::vector<std::uint16_t> InterlacedIndexes() {
  std::vector<std::uint16_t> indexes;
  for (int i = 0; i < 81; ++i) indexes.push_back(static_cast<std::uint16_t>((i * 7 + i / 9) % 3));
  return indexes;
}

Bytes InterlacedIndexBytes() {
  const std::vector<std::uint16_t> indexes = InterlacedIndexes();
  return Bytes(indexes.begin(), indexes.end());
}

TEST(ToolPngRead, EveryKindComesAsIndexesOrRgba) {
  const Bytes map = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  struct Case {
    const char* name;
    Bytes png;
    bool indexed;
    Bytes pixels;
    std::vector<Rgb> palette;
  } cases[] = {
      {"grey",
       test::SimplePng(2, 1, test::kPngGray, {0, 200}),
       false,
       {0, 0, 0, 255, 200, 200, 200, 255},
       {}},
      {"grey and alpha",
       test::SimplePng(2, 1, test::kPngGrayAlpha, {50, 0, 60, 255}),
       false,
       {50, 50, 50, 0, 60, 60, 60, 255},
       {}},
      {"rgb", test::SimplePng(1, 1, test::kPngRgb, {10, 20, 30}), false, {10, 20, 30, 255}, {}},
      {"rgba",
       test::SimplePng(2, 1, test::kPngRgba, {1, 2, 3, 0, 4, 5, 6, 128}),
       false,
       {1, 2, 3, 0, 4, 5, 6, 128},
       {}},
      {"palette",
       test::SimplePng(3, 2, test::kPngRgbColormap, {2, 0, 1, 1, 1, 2}, map),
       true,
       {2, 0, 1, 1, 1, 2},
       {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}},
      // Palettes of fewer bits per pixel, with rows that end inside a byte.
      {"palette at 1 bit",
       test::PngOf(9, 2, test::kPngRgbColormap, 1, {1, 0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0},
                   {10, 20, 30, 40, 50, 60}),
       true,
       {1, 0, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0},
       {{10, 20, 30}, {40, 50, 60}}},
      {"palette at 2 bits",
       test::PngOf(5, 1, test::kPngRgbColormap, 2, {2, 0, 1, 1, 2}, map),
       true,
       {2, 0, 1, 1, 2},
       {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}},
      {"palette at 4 bits",
       test::PngOf(3, 1, test::kPngRgbColormap, 4, {2, 0, 1}, map),
       true,
       {2, 0, 1},
       {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}},
      {"grey at 2 bits", test::PngOf(2, 1, test::kPngGray, 2, {1, 3}), false, {85, 85, 85, 255, 255, 255, 255, 255}, {}},
      // 16-bit samples are rounded to 8 bits (v / 257 to the nearest), not cut: 0x0081 gives 1.
      {"grey at 16 bits",
       test::PngOf(4, 1, test::kPngGray, 16, {0x0080, 0x0081, 0xFF7F, 0x1234}),
       false,
       {0, 0, 0, 255, 1, 1, 1, 255, 255, 255, 255, 255, 18, 18, 18, 255},
       {}},
      // Adam7 with a picture that leaves some passes empty (3 x 3) and one that fills all.
      {"interlaced rgb",
       test::PngOf(3, 3, test::kPngRgb, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                            22, 23, 24, 25, 26, 27}, {}, true),
       false,
       {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255,
        19, 20, 21, 255, 22, 23, 24, 255, 25, 26, 27, 255},
       {}},
      {"interlaced palette",
       test::PngOf(9, 9, test::kPngRgbColormap, 2, InterlacedIndexes(), map, true),
       true,
       InterlacedIndexBytes(),
       {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}},
      {"rgba at 16 bits",
       test::PngOf(1, 1, test::kPngRgba, 16, {0x0081, 0x8080, 0xFE80, 0x7F7F}),
       false,
       {1, 128, 254, 127},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.png.empty());
    PngPicture picture;
    std::string reason;
    ASSERT_EQ(ReadPng(c.png, 255, picture, reason), PngStatus::kOk) << reason;
    EXPECT_EQ(picture.indexed, c.indexed);
    EXPECT_EQ(picture.pixels, c.pixels);
    ASSERT_EQ(picture.palette.size(), c.palette.size());
    for (std::size_t i = 0; i < c.palette.size(); ++i) {
      EXPECT_EQ(picture.palette[i].r, c.palette[i].r);
      EXPECT_EQ(picture.palette[i].g, c.palette[i].g);
      EXPECT_EQ(picture.palette[i].b, c.palette[i].b);
    }
  }
}

// Colours of the indexing cases.
constexpr std::uint8_t R[] = {255, 0, 0};
constexpr std::uint8_t G[] = {0, 255, 0};
constexpr std::uint8_t B[] = {0, 0, 255};
constexpr std::uint8_t W[] = {255, 255, 255};

Bytes RgbRows(std::initializer_list<const std::uint8_t*> pixels) {
  Bytes out;
  for (const std::uint8_t* p : pixels) out.insert(out.end(), p, p + 3);
  return out;
}

TEST(ToolConvertIndexing, BorderColourFirstThenOrderOfAppearance) {
  std::array<std::uint16_t, 16> defaults = kDefaultPalette.Entry;
  const auto words = [&](std::initializer_list<std::uint16_t> first) {
    std::array<std::uint16_t, 16> w = defaults;
    std::copy(first.begin(), first.end(), w.begin());
    return w;
  };
  struct Case {
    const char* name;
    Bytes png;
    Bytes want_pixels;
    std::array<std::uint16_t, 16> want_words;
  } cases[] = {
      {"white border around red, blue and green",
       test::SimplePng(4, 3, test::kPngRgb, RgbRows({R, W, W, W, W, B, G, W, W, W, W, W})),
       {1, 0, 0, 0, 0, 2, 3, 0, 0, 0, 0, 0},
       words({0xFFF, 0x0F0, 0x00F, 0xF00})},
      {"a tie on the border goes to the first colour",
       test::SimplePng(2, 1, test::kPngRgb, RgbRows({R, G})),
       {0, 1},
       words({0x0F0, 0xF00})},
      {"grey levels",
       test::SimplePng(3, 1, test::kPngGray, {0x10, 0x80, 0x80}),
       {1, 0, 0},
       words({0x888, 0x111})},
      // Transparent corners of four different RGB values are one colour; it ties with the
      // blue edges and comes first.
      {"transparent pixels are one colour",
       test::SimplePng(3, 3, test::kPngRgba, {1, 2, 3,   0,   0,   0, 255, 255, 9,   9, 9,   0,    //
                                               0, 0, 255, 255, 255, 0, 0,   255, 0,   0, 255, 255,  //
                                               7, 7, 7,   0,   0,   0, 255, 255, 200, 0, 0,   0}),
       {0, 1, 0, 1, 2, 1, 0, 1, 0},
       words({0x000, 0x00F, 0x0F0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngPicture picture;
    std::string reason;
    ASSERT_EQ(ReadPng(c.png, 255, picture, reason), PngStatus::kOk) << reason;
    for (ImageKind kind : {ImageKind::kPck, ImageKind::kMag}) {
      IndexedPicture indexed;
      ASSERT_FALSE(IndexPicture("convert", "in.png", picture, kind, indexed));
      EXPECT_EQ(indexed.image.pixels, c.want_pixels);
      EXPECT_EQ(indexed.words, c.want_words);
    }
  }
}

// A picture of `count` different grey levels, one per pixel.
Bytes GreyLevels(int count) {
  Bytes levels;
  for (int i = 0; i < count; ++i) levels.push_back(static_cast<std::uint8_t>(i * 15));
  return test::SimplePng(count, 1, test::kPngGray, levels);
}

// A palette PNG of `entries` entries whose pixels use indexes 0 .. used - 1.
Bytes UsingIndexes(int used, int entries) {
  IndexedImage image = test::Picture(used, 1, {});
  for (int i = 0; i < used; ++i) image.pixels.push_back(static_cast<std::uint8_t>(i));
  return test::PalettePng(image, entries);
}

TEST(ToolConvertLimits, RefusedPicturesLeaveNoOutput) {
  const Bytes good = GreyLevels(3);
  const Bytes cut(good.begin(), good.end() - 20);
  struct Case {
    const char* name;
    Bytes png;
    std::vector<std::string> args;
    int want_status;
    std::string want_err;  // empty: accepted
  } cases[] = {
      {"9 colours for IG",
       GreyLevels(9),
       {"in.png", "out.i_g"},
       1,
       "zrktool convert: in.png: the picture has 9 colours; IG images can hold at most 8\n"},
      {"9 colours for MAG", GreyLevels(9), {"in.png", "out.mag"}, 0, ""},
      {"16 colours for MAG", GreyLevels(16), {"in.png", "out.mag"}, 0, ""},
      {"17 colours for MAG",
       GreyLevels(17),
       {"in.png", "out.mag"},
       1,
       "zrktool convert: in.png: the picture has 17 colours; MAG images can hold at most 16\n"},
      {"8 indexes for PCK", UsingIndexes(8, 16), {"in.png", "out.pck"}, 0, ""},
      {"9 indexes for PCK",
       UsingIndexes(9, 16),
       {"in.png", "out.pck"},
       1,
       "zrktool convert: in.png: the picture uses 9 palette indexes; PCK images can hold at most 8\n"},
      {"9 indexes for MAG", UsingIndexes(9, 16), {"in.png", "out.mag"}, 0, ""},
      {"17 palette entries",
       UsingIndexes(2, 17),
       {"in.png", "out.mag"},
       1,
       "zrktool convert: in.png: the palette has 17 entries; at most 16 can be kept\n"},
      {"256 wide",
       test::SimplePng(256, 1, test::kPngGray, Bytes(256)),
       {"in.png", "out.pck"},
       1,
       "zrktool convert: in.png: the image is 256 x 1 pixels; the limit is 255 x 255\n"},
      {"256 high",
       test::SimplePng(1, 256, test::kPngGray, Bytes(256)),
       {"in.png", "out.i_g"},
       1,
       "zrktool convert: in.png: the image is 1 x 256 pixels; the limit is 255 x 255\n"},
      {"255 x 255",
       test::SimplePng(255, 255, test::kPngGray, Bytes(255 * 255)),
       {"in.png", "out.i_g"},
       0,
       ""},
      {"not a PNG",
       test::Bytes("GIF89a......"),
       {"in.png", "out.pck"},
       1,
       "zrktool convert: in.png: not a PNG file\n"},
      {"a cut PNG",
       cut,
       {"in.png", "out.pck"},
       1,
       "zrktool convert: in.png: a faulty PNG file: the file ends early\n"},
      {"no such file",
       good,
       {"none.png", "out.pck"},
       1,
       "zrktool convert: cannot open none.png: " + MemoryFileSystem().LastError() + "\n"},
      {"x1 past the page",
       GreyLevels(3),
       {"in.png", "out.mag", "--x1", "638"},
       2,
       "zrktool convert: --x1 638 with a width of 3 ends at 641; x1 + width may be at most 640\n"},
      {"x1 at the page's end", GreyLevels(3), {"in.png", "out.mag", "--x1=637"}, 0, ""},
      {"x1 for PCK",
       good,
       {"in.png", "out.pck", "--x1", "0"},
       2,
       "zrktool convert: --x1 applies to MAG output only (see zrktool convert --help)\n"},
      {"x1 not a number",
       good,
       {"in.png", "out.mag", "--x1", "4a"},
       2,
       "zrktool convert: --x1 '4a': must be a whole number 0..639 (see zrktool convert --help)\n"},
      {"output of another kind",
       good,
       {"in.png", "out.png"},
       2,
       "zrktool convert: out.png: the output name must end in .i_g, .pck or .mag (see zrktool convert "
       "--help)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.files["in.png"] = c.png;
    const ToolRun r = RunIn(RunConvert, fs, c.args);
    EXPECT_EQ(r.status, c.want_status);
    EXPECT_EQ(r.err, c.want_err);
    EXPECT_EQ(fs.files.size(), c.want_status == 0 ? 2u : 1u);
    if (c.want_status == 0) {
      EXPECT_EQ(r.out.substr(0, 9), "SetPalet=");
    } else {
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST(ToolConvertPalette, SetPaletLineAndMagPaletteHoldTheFourBitColours) {
  const Bytes map = {0x12, 0x34, 0x56, 0xFF, 0x80, 0x0F, 0xC0, 0xC0, 0xC0};
  MemoryFileSystem fs;
  fs.files["in.png"] = test::SimplePng(3, 1, test::kPngRgbColormap, {0, 1, 2}, map);
  // 0x0GRB from the high four bits; entries 3..15 are the default palette's.
  const std::string want =
      "SetPalet=0x315,0x8F0,0xCCC,0x0FF,0xF00,0xF0F,0xFF0,0xFFF,0x000,0x00C,0x0C0,0x0CC,0xC00,0xC0C,0xC0C,"
      "0xCCC\n";
  for (const char* output : {"out.mag", "out.i_g", "out.pck"}) {
    SCOPED_TRACE(output);
    const ToolRun r = RunIn(RunConvert, fs, {"in.png", output});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, "");
  }
  ASSERT_TRUE(fs.files.count("out.mag"));
  ByteStream in(fs.files["out.mag"]);
  ASSERT_TRUE(ReadMagSignature(in));
  SkipToMagHeader(in);
  const MagHeader header = ReadMagHeader(in);
  // Stored as 8-bit components v * 17, which read back as the same words.
  EXPECT_EQ(header.Palette[0], 0x33);  // G of entry 0
  EXPECT_EQ(header.Palette[1], 0x11);  // R
  EXPECT_EQ(header.Palette[2], 0x55);  // B
  EXPECT_EQ(MagPaletteWord(header, 1), 0x8F0);
}

TEST(ToolConvertPalette, WarnsWhenTwoIndexesShareTheirLowBits) {
  MemoryFileSystem fs;
  fs.files["in.png"] = test::PalettePng(test::Picture(3, 1, {1, 9, 2}), 16);
  const ToolRun r = RunIn(RunConvert, fs, {"in.png", "out.i_g"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "zrktool convert: warning: palette indexes 1 and 9 both become colour 1 (IG images keep the low "
            "three bits)\n");
}

// The 16-entry palette of PalettePng reduced to four bits per channel, as a MAG holds it.
Rgb Reduced(int i) {
  const auto r4 = [](int v) { return static_cast<std::uint8_t>((v >> 4) * 17); };
  return {r4(i * 16 + 5), r4(255 - i * 9), r4((i * 73) & 0xFF)};
}

TEST(ToolConvertRoundTrip, ShowGivesBackTheIndexes) {
  struct Case {
    const char* output;
    int width, height;
    int x1;     // MAG only; -1 leaves the option out
    bool high;  // IG and PCK: use the indexes 8..15 instead of 0..7
  };
  std::vector<Case> cases = {
      {"r.i_g", 1, 1, -1, false},   {"r.i_g", 13, 5, -1, false},     {"r.i_g", 8, 8, -1, false},
      {"r.i_g", 255, 3, -1, false}, {"r.i_g", 9, 2, -1, true},       {"r.pck", 7, 3, -1, false},
      {"r.pck", 37, 37, -1, false}, {"r.pck", 3, 255, -1, false},    {"r.pck", 20, 4, -1, true},
      {"r.mag", 1, 1, -1, false},   {"r.mag", 255, 255, 385, false}, {"r.mag", 1, 1, 639, false},
      {"r.mag", 100, 3, 13, false}, {"r.mag", 64, 100, 8, false},
  };
  // Every alignment of the left edge within a byte, for a width that is not a multiple of 8.
  for (int x1 = 0; x1 <= 8; ++x1) cases.push_back({"r.mag", 13, 4, x1, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.output) + " " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                 " x1 " + std::to_string(c.x1) + (c.high ? " high" : ""));
    const bool mag = std::string(c.output) == "r.mag";
    IndexedImage image =
        test::RandomImage(c.width, c.height, static_cast<std::uint32_t>(c.width * 31 + c.height + c.x1));
    if (!mag) {
      for (std::uint8_t& p : image.pixels) p = static_cast<std::uint8_t>(c.high ? p | 8 : p & 7);
    }
    MemoryFileSystem fs;
    fs.files["in.png"] = test::PalettePng(image, 16);
    std::vector<std::string> args = {"in.png", c.output};
    if (c.x1 >= 0) args.insert(args.end(), {"--x1", std::to_string(c.x1)});
    const ToolRun convert = RunIn(RunConvert, fs, args);
    ASSERT_EQ(convert.status, 0) << convert.err;
    const ToolRun show = RunIn(RunShow, fs, {c.output, "-o", "back.png"});
    ASSERT_EQ(show.status, 0) << show.err;

    PngPicture back;
    std::string reason;
    ASSERT_EQ(ReadPng(fs.files["back.png"], 255, back, reason), PngStatus::kOk) << reason;
    ASSERT_TRUE(back.indexed);
    ASSERT_EQ(back.width, c.width);
    ASSERT_EQ(back.height, c.height);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) differ += back.pixels[i] != (image.pixels[i] & 7);
    EXPECT_EQ(differ, 0u);
    // A MAG shows in its own palette, the others in the default palette.
    ASSERT_EQ(back.palette.size(), 16u);
    for (int i = 0; i < 16; ++i) {
      const Rgb want = mag ? Reduced(i)
                           : Rgb{static_cast<std::uint8_t>(((kDefaultPalette.Entry[i] >> 4) & 15) * 17),
                                 static_cast<std::uint8_t>(((kDefaultPalette.Entry[i] >> 8) & 15) * 17),
                                 static_cast<std::uint8_t>((kDefaultPalette.Entry[i] & 15) * 17)};
      EXPECT_EQ(back.palette[i].r, want.r);
      EXPECT_EQ(back.palette[i].g, want.g);
      EXPECT_EQ(back.palette[i].b, want.b);
    }
    // Any PNG reader sees the palette's colours.
    const test::RgbPixels rgb = test::DecodeRgb(fs.files["back.png"]);
    ASSERT_EQ(rgb.width, c.width);
    const Rgb& first = back.palette[back.pixels[0]];
    EXPECT_EQ(rgb.At(0, 0), (std::uint32_t{first.r} << 16) | (std::uint32_t{first.g} << 8) | first.b);
  }
}

TEST(ToolConvertRoundTrip, RealMagImagesComeBackAsTheSamePng) {
  const std::string dir = std::string(ZRK_SHARED_DIR) + "/real-mag/";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no " << dir;
  for (const char* name : {"moyo_w255.mag", "moyo_s5.mag", "moyo2_s3_y100.mag", "moyo2_s7_h150.mag"}) {
    SCOPED_TRACE(name);
    RealFileSystem real;
    MemoryFileSystem fs;
    ASSERT_TRUE(ReadWholeFile(real, dir + name, fs.files["in.mag"]));
    ASSERT_EQ(RunIn(RunShow, fs, {"in.mag", "-o", "first.png"}).status, 0);
    ASSERT_EQ(RunIn(RunConvert, fs, {"first.png", "again.mag", "--x1", "3"}).status, 0);
    ASSERT_EQ(RunIn(RunShow, fs, {"again.mag", "-o", "second.png"}).status, 0);
    EXPECT_EQ(fs.files["second.png"], fs.files["first.png"]);
  }
}

TEST(ToolShowSize, BlockAtAGivenSizeIsCutOrPaddedWithZeros) {
  // A 10 x 3 picture of colour 7 shown at 4 x 5: four columns of 7 kept (the block's row is
  // one byte, so all eight pixels of it come from the image), and rows 3 and 4 are 0.
  MemoryFileSystem fs;
  fs.files["in.png"] = test::PalettePng(test::Picture(10, 3, Bytes(30, 7)), 8);
  ASSERT_EQ(RunIn(RunConvert, fs, {"in.png", "s.pck"}).status, 0);
  for (const auto& [width, height] : {std::pair{4, 5}, std::pair{12, 2}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    ShownImage shown;
    ASSERT_FALSE(ShowImage("show", fs, "s.pck", width, height, shown));
    ASSERT_EQ(shown.pixels.width, width);
    ASSERT_EQ(shown.pixels.height, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        EXPECT_EQ(shown.pixels.At(x, y), x < 10 && y < 3 ? 7 : 0) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace zrk::tool

#endif  // ZRKTOOL_PATH
