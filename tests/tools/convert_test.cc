// zrktool convert and show: reading PNGs, indexing pictures, the format limits, the
// SetPalet line, and round trips PNG -> convert -> show -> PNG for every format.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "base/byte_stream.h"
#include "base/resource_set.h"
#include "image/mag_header.h"
#include "image/pck_image.h"
#include "support/fixtures.h"
#include "support/script_generator.h"
#include "support/test_support.h"
#include "tools/tool_test_support.h"
#include "zrktool/commands/convert_command.h"
#include "zrktool/png/png_io.h"
#include "zrktool/commands/show_command.h"
#include "zrktool/commands/palette_command.h"
#include "zrktool/commands/render_command.h"
#include "zrktool/text/tool_messages.h"
#include "pipeline/driver.h"
#include "script/script_reader.h"
#include "platform/real_file_system.h"
#include "platform/memory_file_system.h"

namespace zrk::tool {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test::RunIn;
using test::ToolRun;

// A 9 x 9 picture of indexes 0..2, so that every Adam7 pass has pixels.
std::vector<std::uint16_t> InterlacedIndexes() {
  // Since 7 leaves 1 when divided by 3, an index is (column + 9 * row + row) % 3, that is (column
  // + row) % 3. Row 0 runs 0, 1, 2, 0 and so on, and row 1 starts at i = 9 with (63 + 1) % 3 = 1.
  // A row or column put in the wrong place by deinterlacing therefore shows.
  std::vector<std::uint16_t> indexes;
  for (int i = 0; i < 81; ++i) indexes.push_back(static_cast<std::uint16_t>((i * 7 + i / 9) % 3));
  return indexes;
}

Bytes InterlacedIndexBytes() {
  // The same indexes one byte each, the form in which ReadPng hands back palette pixels. They stay
  // in 0..2, so narrowing from 16 bits loses nothing.
  const std::vector<std::uint16_t> indexes = InterlacedIndexes();
  return Bytes(indexes.begin(), indexes.end());
}

// `png` with a chunk of `type` and `data` put before its first IDAT chunk.
Bytes WithChunkBeforeImageData(const Bytes& png, const char* type, const Bytes& data) {
  // Starts after the 8-byte PNG signature. A chunk is a 4-byte big-endian length, a 4-byte type,
  // the data and a 4-byte CRC, so the walk steps 12 plus the length. The picture must have an IDAT
  // chunk, as its start is the place of insertion.
  std::size_t at = 8;
  while (at + 8 <= png.size() && std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                             png.begin() + static_cast<std::ptrdiff_t>(at + 8)) != "IDAT")
    at += 12 + ((std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) | (std::size_t{png[at + 2]} << 8) |
                png[at + 3]);
  // Chunk builds the length, type, data and a matching CRC, so the new chunk is well formed unless
  // a test spoils a byte of it afterwards.
  Bytes chunk;
  test::png_detail::Chunk(chunk, type, data);
  // Everything before the IDAT chunk, then the new chunk, then the rest from the IDAT chunk on. As
  // PLTE stands before IDAT, a tRNS chunk put here follows the palette it refers to, the order PNG
  // asks for.
  Bytes out(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(at));
  out.insert(out.end(), chunk.begin(), chunk.end());
  out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(at), png.end());
  return out;
}

// Runs ReadPng over each colour type, several bit depths and both interlace modes. Only a palette
// picture keeps its indexes; every other kind is widened to four bytes per pixel, with alpha 255
// where the file has no alpha.
TEST(ToolPngRead, EveryKindComesAsIndexesOrRgba) {
  // Three palette entries of three bytes each; the palette cases at 2, 4 and 8 bits and the
  // interlaced one share them.
  const Bytes map = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  // One picture and what must come out of it. The expected palette is empty for every kind that is
  // not indexed.
  struct Case {
    const char* name;
    Bytes png;
    bool indexed;
    // One byte per pixel if indexed, else R, G, B, A. Low depths are spread over the full range: a
    // 2-bit grey of 1 gives 1 * 255 / 3 = 85, and 3 gives 255. For 16 bits, 0xFF7F is 65407, and
    // 65407 / 257 is just above 254.5, so it gives 255.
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
    // Tells a picture that the helper did not build apart from one that ReadPng refuses.
    ASSERT_FALSE(c.png.empty());
    PngPicture picture;
    std::string reason;
    ASSERT_EQ(ReadPng(c.png, 255, picture, reason), PngStatus::kOk) << reason;
    EXPECT_EQ(picture.indexed, c.indexed);
    EXPECT_EQ(picture.pixels, c.pixels);
    // An assertion that ends the test, because the loop below reads picture.palette up to the
    // expected size.
    ASSERT_EQ(picture.palette.size(), c.palette.size());
    for (std::size_t i = 0; i < c.palette.size(); ++i) {
      EXPECT_EQ(picture.palette[i].r, c.palette[i].r);
      EXPECT_EQ(picture.palette[i].g, c.palette[i].g);
      EXPECT_EQ(picture.palette[i].b, c.palette[i].b);
    }
    // Without a tRNS chunk every entry is opaque.
    if (c.indexed) {
      // One alpha value per palette entry, not per pixel: three entries give {255, 255, 255}
      // however many pixels there are.
      EXPECT_EQ(picture.alpha, Bytes(c.palette.size(), 255));
    }
  }
  // A tRNS chunk shorter than the palette: the entries after it are opaque.
  const Bytes clear = WithChunkBeforeImageData(test::SimplePng(3, 1, test::kPngRgbColormap, {0, 1, 2}, map), "tRNS", {0, 128});
  PngPicture picture;
  std::string reason;
  ASSERT_EQ(ReadPng(clear, 255, picture, reason), PngStatus::kOk) << reason;
  // Entries 0 and 1 take the chunk's 0 and 128, and entry 2, for which it has no byte, is filled
  // with 255.
  EXPECT_EQ(picture.alpha, (Bytes{0, 128, 255}));
}

// Spoils one thing at a time in a good palette picture and checks the exact reason. Offsets are
// counted by hand from the PNG layout, so a change to the shape or the palette of the good picture
// means working them out again.
TEST(ToolPngRead, DamagedAndInconsistentChunksGetOneVerdict) {
  // Two entries, so the PLTE chunk takes 12 + 6 = 18 bytes, which the offset of the image data
  // below counts on. It also makes two the longest tRNS that is accepted.
  const Bytes map = {10, 20, 30, 40, 50, 60};
  const Bytes good = test::SimplePng(3, 1, test::kPngRgbColormap, {0, 1, 0}, map);
  // The IDAT chunk's start: after the signature, IHDR (25 bytes) and PLTE (18).
  constexpr std::size_t kImageData = 8 + 25 + 18;
  // The IHDR chunk starts at 8, its 13 data bytes at 16, so 8 + 8 + 13 = 29 is the first byte of
  // its CRC. Only the checksum is wrong; the header's values stay good.
  Bytes bad_header_crc = good;
  bad_header_crc[8 + 8 + 13] ^= 1;
  // The added chunk begins at kImageData, where the IDAT chunk used to begin. After 8 bytes of
  // length and type and 3 of data comes the CRC, of which one bit is turned.
  Bytes bad_text_crc = WithChunkBeforeImageData(good, "tEXt", {'a', 0, 'b'});
  bad_text_crc[kImageData + 8 + 3] ^= 1;
  // The same with a single data byte, which puts the CRC at 8 + 1 in the chunk. Unlike the text,
  // this chunk is used for the picture, so its damage must be reported.
  Bytes bad_trns_crc = WithChunkBeforeImageData(good, "tRNS", {0});
  bad_trns_crc[kImageData + 8 + 1] ^= 1;
  Bytes no_header = good;
  // Offset 12 is the type of the first chunk: 8 bytes of signature and 4 of length come before it.
  // The CRC covers the type and so no longer fits either, yet the verdict wanted is the missing
  // header, not the damage.
  std::memcpy(no_header.data() + 12, "IHDX", 4);
  // A second header, shorter than the first, after the palette.
  const Bytes second_header = WithChunkBeforeImageData(good, "IHDR", {0, 0, 0, 1});
  // A picture of its own is used here because the width is to be changed, which touches the
  // header's data and not just its checksum.
  Bytes zero = test::SimplePng(1, 1, test::kPngRgbColormap, {0}, map);
  // The width is the first big-endian number of the header data at 16, so byte 19 is its lowest
  // and holds the 1.
  zero[16 + 3] = 0;  // width 0, the CRC made again
  // Rebuilds the file as signature, new IHDR chunk and the old rest. The header data is bytes
  // 16..28 and the rest starts at 8 + 25 = 33. With the old CRC left in place the reason would be
  // the damaged IHDR chunk, and the zero width would not be tested.
  Bytes zero_fixed(zero.begin(), zero.begin() + 8);
  test::png_detail::Chunk(zero_fixed, "IHDR", Bytes(zero.begin() + 16, zero.begin() + 29));
  zero_fixed.insert(zero_fixed.end(), zero.begin() + 33, zero.end());
  // The reasons that more than one case expects, taken from the tool's message table so that a new
  // wording there needs no change here.
  const std::string ends = msg::kPngEndsEarly;
  const std::string trns = msg::kPngBadTransparency;
  // A damaged or well-formed picture with the verdict it must get.
  struct Case {
    const char* name;
    Bytes png;
    std::string want;  // the reason; empty for a picture that is read
  } cases[] = {
      {"a wrong IHDR CRC", bad_header_crc, "a damaged IHDR chunk (its CRC is wrong)"},
      {"a wrong tRNS CRC", bad_trns_crc, "a damaged tRNS chunk (its CRC is wrong)"},
      {"a wrong CRC of a text, which nothing reads", bad_text_crc, ""},
      {"a tRNS longer than the PLTE", WithChunkBeforeImageData(good, "tRNS", {0, 0, 0}), trns},
      {"a tRNS as long as the PLTE", WithChunkBeforeImageData(good, "tRNS", {0, 0}), ""},
      {"a tRNS beside an alpha channel",
       WithChunkBeforeImageData(test::SimplePng(1, 1, test::kPngRgba, {1, 2, 3, 4}), "tRNS", {0, 1, 0, 2, 0, 3}), trns},
      {"a grey tRNS of the wrong length",
       WithChunkBeforeImageData(test::SimplePng(1, 1, test::kPngGray, {1}), "tRNS", {0, 1, 0}), trns},
      {"cut inside the image data", Bytes(good.begin(), good.begin() + kImageData + 10), ends},
      {"without IEND", Bytes(good.begin(), good.end() - 12), ends},
      {"a header that is not first", no_header, msg::kPngNoHeader},
      {"a second, short header", second_header, msg::kPngHeaderTwice},
      {"0 x 1", zero_fixed, msg::kPngNoPixels},
  };
  // Of the two short files, one stops 10 bytes into the IDAT chunk, after its length, its type and
  // 2 bytes of data. The other lacks only the last 12 bytes, which are the whole of the empty IEND
  // chunk, and is refused all the same.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngPicture picture;
    std::string reason;
    const PngStatus status = ReadPng(c.png, 255, picture, reason);
    if (c.want.empty()) {
      EXPECT_EQ(status, PngStatus::kOk) << reason;
    } else {
      // Each refusal here is kBroken with the full reason compared, so a picture refused for
      // another fault than the one planted fails the test.
      EXPECT_EQ(status, PngStatus::kBroken);
      EXPECT_EQ(reason, c.want);
    }
  }
}

// Colours of the indexing cases.
constexpr std::uint8_t R[] = {255, 0, 0};
constexpr std::uint8_t G[] = {0, 255, 0};
constexpr std::uint8_t B[] = {0, 0, 255};
// White is 0xFFF and the usual ground of the pictures below. It fills the edges, so it takes
// colour 0.
constexpr std::uint8_t W[] = {255, 255, 255};
constexpr std::uint8_t kBlack[] = {0, 0, 0};
// 119 is 7 * 17, which lies on the 4-bit grid, so this grey is 0x777 with no rounding.
constexpr std::uint8_t kGrey[] = {119, 119, 119};

// Joins the colours into RGB bytes in reading order. Each pointer must lead to three bytes, and
// the caller has to give exactly width * height of them, since no size is known here.
Bytes RgbRows(std::initializer_list<const std::uint8_t*> pixels) {
  Bytes out;
  for (const std::uint8_t* p : pixels) out.insert(out.end(), p, p + 3);
  return out;
}

// The colour most common on the picture's edge gets number 0, and the others are numbered as they
// first appear from the top left. The words are 0xGRB, so red is 0x0F0 and green 0xF00.
TEST(ToolConvertIndexing, BorderColourFirstThenOrderOfAppearance) {
  // The palette that the indexing starts from. Entries which no colour of the picture takes must
  // come out unchanged.
  std::array<std::uint16_t, 16> defaults = kDefaultPalette.Entry;
  // Lays the expected first entries over a copy of the defaults, so a case lists only the colours
  // its picture has. At most 16 may be given, as nothing here checks the length.
  const auto words = [&](std::initializer_list<std::uint16_t> first) {
    std::array<std::uint16_t, 16> w = defaults;
    std::copy(first.begin(), first.end(), w.begin());
    return w;
  };
  // One picture with the indexes and the sixteen words it must lead to. In the first case 9 of the
  // 10 edge pixels are white and one is red, so white is 0; red, blue and green follow in reading
  // order as 1, 2 and 3.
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
  // In the grey case 0x10 = 16 goes to 17, digit 1, and 0x80 = 128 goes to 136, digit 8. In a
  // picture one pixel high every pixel is on the edge, so the two pixels of 0x888 win colour 0
  // over the one of 0x111, though that comes first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PngPicture picture;
    std::string reason;
    ASSERT_EQ(ReadPng(c.png, 255, picture, reason), PngStatus::kOk) << reason;
    // The format decides how the picture is stored, not how its colours are numbered, so both
    // kinds must agree.
    for (ImageKind kind : {ImageKind::kPck, ImageKind::kMag}) {
      IndexedPicture indexed;
      // IndexPicture returns a value that tests true when it refuses the picture, hence
      // ASSERT_FALSE for success.
      ASSERT_FALSE(IndexPicture("convert", "in.png", picture, kind, indexed));
      EXPECT_EQ(indexed.image.pixels, c.want_pixels);
      EXPECT_EQ(indexed.words, c.want_words);
    }
  }
}

// A picture of `count` different grey levels, one per pixel.
Bytes GreyLevels(int count) {
  // Levels 0, 15, 30 and so on, each nearest to a different grid grey: 15 goes to 17 and 30 to 34.
  // Up to 18 levels fit in a byte, since 17 * 15 = 255.
  Bytes levels;
  for (int i = 0; i < count; ++i) levels.push_back(static_cast<std::uint8_t>(i * 15));
  return test::SimplePng(count, 1, test::kPngGray, levels);
}

// Checks the limits from both sides: 255 x 255 passes where 256 on either side is refused, and x1
// = 637 passes for a width of 3 where 638 is refused. A faulty input ends with status 1, a command
// line that cannot be carried out with status 2.
TEST(ToolConvertLimits, RefusedPicturesLeaveNoOutput) {
  const Bytes good = GreyLevels(3);
  // Drops the 12 bytes of the IEND chunk and the last 8 of the chunk before it, so the file stops
  // inside the image data.
  const Bytes cut(good.begin(), good.end() - 20);
  // The picture is stored as in.png in every case; the arguments decide whether that is the name
  // asked for.
  struct Case {
    const char* name;
    Bytes png;
    std::vector<std::string> args;
    int want_status;
    std::string want_err;  // empty: accepted
  } cases[] = {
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
    // A file system of its own for each case, so the number of files at the end tells whether this
    // run wrote something.
    MemoryFileSystem fs;
    fs.files["in.png"] = c.png;
    const ToolRun r = RunIn(RunConvert, fs, c.args);
    EXPECT_EQ(r.status, c.want_status);
    EXPECT_EQ(r.err, c.want_err);
    // One file is the input alone; two are the input and the image. A refused run that left even
    // an empty output would be counted.
    EXPECT_EQ(fs.files.size(), c.want_status == 0 ? 2u : 1u);
    if (c.want_status == 0) {
      EXPECT_EQ(r.out.substr(0, 9), "SetPalet=");
    } else {
      // Standard output carries lines meant to be pasted into a script, so a refusal must leave it
      // empty and speak on the error stream only.
      EXPECT_EQ(r.out, "");
    }
  }
}

// Follows three colours from 8-bit RGB to the printed words and then to the bytes of the MAG
// header, where the components are stored in the order G, R, B.
TEST(ToolConvertPalette, SetPaletLineAndMagPaletteHoldTheFourBitColours) {
  const Bytes map = {0x12, 0x34, 0x56, 0xFF, 0x80, 0x0F, 0xC0, 0xC0, 0xC0};
  MemoryFileSystem fs;
  // Entry 0 is 0x12, 0x34, 0x56, that is 18, 52, 86. The nearest multiples of 17 are 17, 51 and
  // 85, the digits R 1, G 3, B 5, written green first as 0x315.
  fs.files["in.png"] = test::SimplePng(3, 1, test::kPngRgbColormap, {0, 1, 2}, map);
  // 0x0GRB of the nearest grid colours (0x0F = 15 is nearer 17 than 0, 0xC0 = 192 nearer
  // 187 than 204); entries 3..15 are the default palette's.
  const std::string want =
      "SetPalet=0x315,0x8F1,0xBBB,0x0FF,0xF00,0xF0F,0xFF0,0xFFF,0x000,0x00C,0x0C0,0x0CC,0xC00,0xC0C,0xC0C,"
      "0xCCC\n";
  // One file system serves all three outputs, since the names differ; the MAG stays there to be
  // looked into after the loop.
  for (const char* output : {"out.mag", "out.i_g", "out.pck"}) {
    SCOPED_TRACE(output);
    const ToolRun r = RunIn(RunConvert, fs, {"in.png", output});
    EXPECT_EQ(r.status, 0);
    // The picture has three edge colours of one pixel each, so the order of appearance keeps
    // indexes 0, 1 and 2 where they are, and the error stream has no move to report.
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, "");
  }
  ASSERT_TRUE(fs.files.count("out.mag"));
  // The stream keeps its position, so the three reads must come in this order: the signature, the
  // skip up to the header, then the header, which holds the palette.
  ByteStream in(fs.files["out.mag"]);
  ASSERT_TRUE(ReadMagSignature(in));
  SkipToMagHeader(in);
  const MagHeader header = ReadMagHeader(in);
  // Stored as 8-bit components v * 17, which read back as the same words.
  EXPECT_EQ(header.Palette[0], 0x33);  // G of entry 0
  EXPECT_EQ(header.Palette[1], 0x11);  // R
  EXPECT_EQ(header.Palette[2], 0x55);  // B
  // Puts the stored components together again: 0x88, 0xFF, 0x11 give back 0x8F1.
  EXPECT_EQ(MagPaletteWord(header, 1), 0x8F1);
  EXPECT_EQ(MagPaletteWord(header, 2), 0xBBB);
}

// Checks what happens to a palette index above 7, and that each index which changes its number is
// reported.
TEST(ToolConvertPalette, IndexesBeyondSevenMoveToColoursABlockShows) {
  // Index 9 cannot be kept (a block keeps three bits), so the picture goes by its colours:
  // the first edge colour (index 1's) becomes 0, index 9's colour 1, index 2 stays.
  for (const char* output : {"out.i_g", "out.pck", "out.mag"}) {
    SCOPED_TRACE(output);
    MemoryFileSystem fs;
    // From the colour formula of PalettePng, index 9 has R 149, G 174 and B 145, nearest to 9, 10
    // and 9 times 17, which is 0xA99. All three pixels lie on the edge with one vote each, so the
    // first, index 1, becomes colour 0.
    fs.files["in.png"] = test::PalettePng(test::Picture(3, 1, {1, 9, 2}), 16);
    const ToolRun r = RunIn(RunConvert, fs, {"in.png", output});
    EXPECT_EQ(r.status, 0);
    // Index 2 is not mentioned, since it ends as colour 2. The words in brackets are equal on both
    // sides because only the numbers change, not the colours.
    EXPECT_EQ(r.err,
              "zrktool convert: in.png: palette index 1 (0xE14) becomes colour 0 (0xE14)\n"
              "zrktool convert: in.png: palette index 9 (0xA99) becomes colour 1 (0xA99)\n");
    // The 33 characters are the 9 of the name and four values of 6 with their commas. The fourth
    // value is the default entry 3, as the picture fills only three.
    EXPECT_EQ(r.out.substr(0, 33), "SetPalet=0xE14,0xA99,0xE29,0x0FF,");
  }
}

// The 16-entry palette of PalettePng on the grid (each component the nearest v * 17), as a
// MAG holds it.
Rgb Reduced(int i) {
  // Whole-number rounding to the nearest multiple of 17: 21 gives (21 + 8) / 17 = 1, so 17, and
  // 246 gives 14 * 17 = 238.
  const auto r4 = [](int v) { return static_cast<std::uint8_t>((v + 8) / 17 * 17); };
  // The three formulas must stay the same as those of PalettePng. Index 1 is 21, 246, 73, on the
  // grid 17, 238, 68, the word 0xE14.
  return {r4(i * 16 + 5), r4(255 - i * 9), r4((i * 73) & 0xFF)};
}

// Converts random pictures, shows the result as a PNG and reads that back. For indexes 0..7 the
// numbers themselves must survive; for 8..15 only the colours can, because the picture is numbered
// afresh.
TEST(ToolConvertRoundTrip, ShowGivesBackTheIndexes) {
  // The size, the position and the index range of one trip. The output name also chooses the
  // format.
  struct Case {
    const char* output;
    int width, height;
    int x1;     // MAG only; -1 leaves the option out
    bool high;  // use the indexes 8..15 instead of 0..7: they go by their colours
  };
  // The sizes include single pixels, widths on both sides of a multiple of 8, and the largest
  // sides. For MAG, 385 + 255 and 639 + 1 are both exactly 640, the farthest right an image may
  // end.
  std::vector<Case> cases = {
      {"r.i_g", 1, 1, -1, false},   {"r.i_g", 13, 5, -1, false},     {"r.i_g", 8, 8, -1, false},
      {"r.i_g", 255, 3, -1, false}, {"r.i_g", 9, 2, -1, true},       {"r.pck", 7, 3, -1, false},
      {"r.pck", 37, 37, -1, false}, {"r.pck", 3, 255, -1, false},    {"r.pck", 20, 4, -1, true},
      {"r.mag", 1, 1, -1, false},   {"r.mag", 255, 255, 385, false}, {"r.mag", 1, 1, 639, false},
      {"r.mag", 100, 3, 13, false}, {"r.mag", 64, 100, 8, false},  {"r.mag", 30, 7, -1, true},
  };
  // Every alignment of the left edge within a byte, for a width that is not a multiple of 8.
  for (int x1 = 0; x1 <= 8; ++x1) cases.push_back({"r.mag", 13, 4, x1, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.output) + " " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                 " x1 " + std::to_string(c.x1) + (c.high ? " high" : ""));
    const bool mag = std::string(c.output) == "r.mag";
    // The seed comes from the case itself, so a failure repeats with the same picture, and cases
    // of one size still differ when their x1 does.
    IndexedImage image =
        test::RandomImage(c.width, c.height, static_cast<std::uint32_t>(c.width * 31 + c.height + c.x1));
    // Setting bit 3 moves each index into 8..15, and masking with 7 brings it into 0..7.
    for (std::uint8_t& p : image.pixels) p = static_cast<std::uint8_t>(c.high ? p | 8 : p & 7);
    MemoryFileSystem fs;
    fs.files["in.png"] = test::PalettePng(image, 16);
    std::vector<std::string> args = {"in.png", c.output};
    // An x1 of 0 is passed on the command line while -1 is not, so both the option's lowest value
    // and its absence are run.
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
    // Every pixel shows the colour drawn, in the palette printed; indexes 0..7 are kept.
    const std::string& line = convert.out;
    ASSERT_EQ(line.substr(0, 9), "SetPalet=");
    // Mismatches are counted instead of checked one by one, so a wrong image gives one failure and
    // not up to 65025.
    std::size_t differ = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
      const Rgb drawn = Reduced(image.pixels[i]);
      // In the printed line a value takes 5 characters and a comma after the 9 of the name. Index
      // 2 therefore starts at 9 + 12 = 21.
      const std::string word = line.substr(9 + 6 * back.pixels[i], 5);
      char want[8];
      // Dividing by 17 turns the grid components back into hex digits, green first, so 17, 238, 68
      // gives 0xE14.
      std::snprintf(want, sizeof want, "0x%X%X%X", drawn.g / 17, drawn.r / 17, drawn.b / 17);
      differ += word != want;
      // Skipped for the high indexes: they cannot keep their numbers, and the check of the colours
      // above is all that holds for them.
      if (!c.high) differ += back.pixels[i] != image.pixels[i];
    }
    EXPECT_EQ(differ, 0u);
    // After renumbering, entry i no longer holds the colour that index i had in the source, so the
    // palette comparison below would not apply.
    if (c.high) continue;
    // A MAG shows in its own palette, the others in the default palette.
    ASSERT_EQ(back.palette.size(), 16u);
    // The default words are 0xGRB, so red is taken from bits 4..7, green from 8..11 and blue from
    // 0..3, each times 17 to reach 8 bits. The I_G and PCK trips expect these because show was
    // given no palette for them.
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
    // A second decoder, separate from ReadPng, reads the first pixel, which shows that palette and
    // pixels agree in the file itself.
    const Rgb& first = back.palette[back.pixels[0]];
    EXPECT_EQ(rgb.At(0, 0), (std::uint32_t{first.r} << 16) | (std::uint32_t{first.g} << 8) | first.b);
  }
}

// Runs MAG files through show, convert and show again. The two PNGs must match byte for byte, so
// pixels, size and palette all survive the trip.
TEST(ToolConvertRoundTrip, RealMagImagesComeBackAsTheSamePng) {
  const std::string dir = std::string(ZRK_SHARED_DIR) + "/real-mag/";
  // The pictures are optional test data; without their folder the test is skipped, not failed.
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no " << dir;
  for (const char* name : {"moyo_w255.mag", "moyo_s5.mag", "moyo2_s3_y100.mag", "moyo2_s7_h150.mag"}) {
    SCOPED_TRACE(name);
    RealFileSystem real;
    MemoryFileSystem fs;
    // Copies the file from disk into the in-memory file system, so the commands write nothing to
    // the real folder.
    ASSERT_TRUE(ReadWholeFile(real, dir + name, fs.files["in.mag"]));
    ASSERT_EQ(RunIn(RunShow, fs, {"in.mag", "-o", "first.png"}).status, 0);
    // The second image is placed at x1 = 3. The comparison below thus also shows that the position
    // within a byte does not leak into the picture shown.
    ASSERT_EQ(RunIn(RunConvert, fs, {"first.png", "again.mag", "--x1", "3"}).status, 0);
    ASSERT_EQ(RunIn(RunShow, fs, {"again.mag", "-o", "second.png"}).status, 0);
    EXPECT_EQ(fs.files["second.png"], fs.files["first.png"]);
  }
}

// Asks ShowImage for other sizes than the image has. The first size cuts the width and pads the
// height, the second does the reverse.
TEST(ToolShowSize, BlockAtAGivenSizeIsCutOrPaddedWithZeros) {
  // A 10 x 3 picture of colour 7 shown at 4 x 5: four columns of 7 kept (the block's row is
  // one byte, so all eight pixels of it come from the image), and rows 3 and 4 are 0.
  MemoryFileSystem fs;
  // Index 7 is the highest a block keeps, so it stays 7 with all three of its bits set, and
  // padding with 0 cannot be taken for it.
  fs.files["in.png"] = test::PalettePng(test::Picture(10, 3, Bytes(30, 7)), 8);
  ASSERT_EQ(RunIn(RunConvert, fs, {"in.png", "s.pck"}).status, 0);
  // At 12 x 2 the columns 10 and 11 must be 0, although a row of 10 pixels already reaches into a
  // second byte that would have room for them.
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

// The colour numbers of an image that convert wrote, as the compiler builds its block.
std::vector<std::uint8_t> Indexes(MemoryFileSystem& fs, const std::string& name) {
  // With no width or height given the image's own size is used. A failure to show it gives an
  // empty list, which equals none of the pixel lists the tests expect.
  ShownImage shown;
  if (ShowImage("show", fs, name, std::nullopt, std::nullopt, shown)) return {};
  return shown.pixels.pixels;
}

// The sixteen words of a SetPalet line.
std::vector<std::uint16_t> Words(const std::string& out) {
  // Reads back what convert prints. Text that does not begin with the SetPalet line gives an empty
  // list, and callers use that to see that the palette was kept and not printed.
  std::vector<std::uint16_t> words;
  if (out.rfind("SetPalet=", 0) != 0) return words;
  // Values start at 9 and lie 6 apart; adding 2 passes the 0x. In SetPalet=0xFFF,0x0F0 the digits
  // are taken from 11 and from 17. A line cut short gives fewer than 16 words, which callers check
  // for.
  for (std::size_t at = 9; words.size() < 16 && at + 5 <= out.size(); at += 6) {
    words.push_back(static_cast<std::uint16_t>(std::stoul(out.substr(at + 2, 3), nullptr, 16)));
  }
  return words;
}

// A script line of sixteen palette words.
std::string PaletteValues(const std::vector<std::uint16_t>& words) {
  // Takes off the 9 characters of the name and the line feed at the end, which is why 10 is
  // subtracted. What remains can be given to --palette or put after a SetPalet of a test's own.
  std::string line = msg::SetPaletLine(words);
  return line.substr(9, line.size() - 10);
}

std::uint32_t WordColour(std::uint16_t word) {
  // Turns 0xGRB into 0xRRGGBB. Times 17 doubles a hex digit, so 0x123 with G 1, R 2, B 3 becomes
  // 0x221133.
  return (std::uint32_t{((word >> 4) & 15) * 17u} << 16) | (std::uint32_t{((word >> 8) & 15) * 17u} << 8) |
         ((word & 15) * 17u);
}

// A 4 x 3 picture on a white ground with one colour in the middle and `other` beside it.
Bytes Figure(const std::uint8_t* middle, const std::uint8_t* other) {
  // All ten edge pixels are white, so white becomes colour 0. The two free pixels are numbers 5
  // and 6 in reading order, so `middle` is met first and gets the lower number when the picture
  // makes its own palette.
  return test::SimplePng(4, 3, test::kPngRgb, RgbRows({W, W, W, W, W, middle, other, W, W, W, W, W}));
}

// A width x height RGB picture of many colours: a gradient with a pattern over it.
Bytes Photo(int width, int height, int seed) {
  // No random numbers are used: size and seed settle every byte, so two calls with the same
  // arguments give the same picture. The pattern n takes the values 0, 3, ... 30 and breaks up the
  // smooth gradient.
  Bytes rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int n = ((x * 7 + y * 13 + seed * 5) % 11) * 3;
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>((x * 255 / width + n) % 256),
                             static_cast<std::uint8_t>((y * 255 / height + seed * 40) % 256),
                             static_cast<std::uint8_t>(((x + y) * 100 / (width + height) + n + seed * 70) % 256)});
    }
  }
  return test::SimplePng(width, height, test::kPngRgb, rgb);
}

// Eight pictures, as many as a script can name, share one palette. A colour must get the same
// number in each of them, whatever PNG kind it is stored in.
TEST(ToolConvertSet, OneColourNumberPerColourAcrossTheSet) {
  // The same three colours drawn in every kind of PNG: the 1-, 2-, 4- and 8-bit palette
  // forms (in a palette order of their own), grey, RGB and RGBA.
  const Bytes map = {0, 0, 0, 255, 255, 255, 119, 119, 119, 1, 2, 3};
  // White is index 1, black 0 and grey 2. The fourth entry of the palette is used by no pixel, so
  // it takes no colour number and no message mentions it.
  const std::vector<std::uint16_t> grey_indexes = {1, 1, 1, 1, 1, 0, 2, 1, 1, 1, 1, 1};
  struct Case {
    const char* name;
    Bytes png;
  } kinds[] = {
      {"palette at 2 bits", test::PngOf(4, 3, test::kPngRgbColormap, 2, grey_indexes, map)},
      {"palette at 4 bits", test::PngOf(4, 3, test::kPngRgbColormap, 4, grey_indexes, map)},
      {"palette at 8 bits", test::PngOf(4, 3, test::kPngRgbColormap, 8, grey_indexes, map)},
      {"grey", test::SimplePng(4, 3, test::kPngGray, {255, 255, 255, 255, 255, 0, 119, 255, 255, 255, 255, 255})},
      {"rgb", test::SimplePng(4, 3, test::kPngRgb, RgbRows({W, W, W, W, W, kBlack, kGrey, W, W, W, W, W}))},
      {"rgba", test::SimplePng(4, 3, test::kPngRgba,
                               {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                255, 255, 255, 255, 0, 0, 0, 255, 119, 119, 119, 255, 255, 255, 255, 255,
                                255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255})},
  };
  MemoryFileSystem fs;
  // The first picture brings red and blue, then every kind black and grey; a 1-bit palette
  // picture of black on white comes last.
  fs.files["first.png"] = Figure(R, B);
  std::vector<std::string> args = {"first.png"};
  // The kinds become k0.png to k5.png. Their order on the command line decides both the order in
  // which new colours are numbered and the FileName numbers.
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    ASSERT_FALSE(kinds[i].png.empty()) << kinds[i].name;
    args.push_back("k" + std::to_string(i) + ".png");
    fs.files[args.back()] = kinds[i].png;
  }
  // One bit leaves room for two colours, so both middle pixels are black here, and only two of the
  // set's five colours appear.
  fs.files["bits.png"] = test::PngOf(4, 3, test::kPngRgbColormap, 1, {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1},
                                     {0, 0, 0, 255, 255, 255});
  args.push_back("bits.png");
  args.insert(args.end(), {"--format", "pck", "-o", "art"});
  const ToolRun r = RunIn(RunConvert, fs, args);
  ASSERT_EQ(r.status, 0) << r.err;
  // Colours that fit lose nothing, but the palette pictures' indexes move to the set's numbers.
  std::string moved;
  // Only the three palette pictures have indexes to report. The grey, RGB and RGBA ones take the
  // same numbers without a message.
  for (const char* name : {"k0", "k1", "k2"}) {
    moved += "zrktool convert: " + std::string(name) + ".png: palette index 0 (0x000) becomes colour 3 (0x000)\n"
             "zrktool convert: " + name + ".png: palette index 1 (0xFFF) becomes colour 0 (0xFFF)\n"
             "zrktool convert: " + name + ".png: palette index 2 (0x777) becomes colour 4 (0x777)\n";
  }
  moved += "zrktool convert: bits.png: palette index 0 (0x000) becomes colour 3 (0x000)\n"
           "zrktool convert: bits.png: palette index 1 (0xFFF) becomes colour 0 (0xFFF)\n";
  EXPECT_EQ(r.err, moved);
  // White from the edges, then the colours in the order of their first pixels; 5..15 are
  // the default palette's.
  std::string want =
      "SetPalet=0xFFF,0x0F0,0x00F,0x000,0x777,0xF0F,0xFF0,0xFFF,0x000,0x00C,0x0C0,0x0CC,0xC00,0xC0C,0xC0C,0xCCC\n"
      "FileName1=art/first.pck\n";
  // first.png has number 1, so kind i gets i + 2, that is 2..7, which leaves 8 for bits.png.
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    want += "FileName" + std::to_string(i + 2) + "=art/k" + std::to_string(i) + ".pck\n";
  }
  want += "FileName8=art/bits.pck\n";
  EXPECT_EQ(r.out, want);
  // Red and blue appear in the first picture and take 1 and 2, which is why black and grey in the
  // later ones begin at 3.
  EXPECT_EQ(Indexes(fs, "art/first.pck"), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0}));
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    SCOPED_TRACE(kinds[i].name);
    EXPECT_EQ(Indexes(fs, "art/k" + std::to_string(i) + ".pck"),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 3, 4, 0, 0, 0, 0, 0}));
  }
  EXPECT_EQ(Indexes(fs, "art/bits.pck"), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 0, 0}));
}

// Nine grey levels, each on the grid: 0x000 (twice, the most common on the edge), 0x111,
// ... 0x888.
Bytes NineGreys() {
  // Ten pixels with nine colours, one more than a block can show. Every step is 17, so the greys
  // stay apart on the grid and a reduction must merge two of them.
  return test::SimplePng(10, 1, test::kPngGray, {0, 0, 17, 34, 51, 68, 85, 102, 119, 136});
}

// Pixels under the threshold become colour 0, the others are mixed with the background by their
// alpha. Both outcomes are checked on soft RGBA edges and on a palette entry that is fully clear.
TEST(ToolConvertAlpha, SoftEdgesAndTransparentEntriesBecomeColourZeroOrAreLaidOverTheBackground) {
  // A red square on a transparent ground, with a 45 % black shadow to its lower right and an
  // anti-aliased edge of red at 80 % on its right.
  Bytes rgba;
  // The edge column has 3 pixels at alpha 204 (80 %) and the shadow 4 x 2 at 115 (just over 45 %),
  // together the 11 partly transparent pixels of the message. The clear ground hides a blue, which
  // must not turn up in the palette.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (x >= 2 && x < 5 && y >= 2 && y < 5) {
        rgba.insert(rgba.end(), {255, 0, 0, 255});
      } else if (x == 5 && y >= 2 && y < 5) {
        rgba.insert(rgba.end(), {255, 0, 0, 204});
      } else if (x >= 3 && x < 7 && y >= 5 && y < 7) {
        rgba.insert(rgba.end(), {0, 0, 0, 115});
      } else {
        rgba.insert(rgba.end(), {0, 0, 255, 0});
      }
    }
  }
  const Bytes soft = test::SimplePng(8, 8, test::kPngRgba, rgba);
  // A palette sprite whose index 0 is transparent magenta: on the edges and in a hole.
  const std::vector<std::uint16_t> sprite = {0, 0, 0, 0, 0,  //
                                             0, 1, 1, 1, 0,  //
                                             0, 1, 0, 2, 0,  //
                                             0, 0, 0, 0, 0};
  // The one-byte tRNS chunk makes index 0 clear and leaves the others opaque. Nothing is partly
  // transparent then, so the case expects no message.
  const Bytes holed = WithChunkBeforeImageData(
      test::PngOf(5, 4, test::kPngRgbColormap, 8, sprite, {255, 0, 255, 255, 255, 0, 0, 0, 255}), "tRNS", {0});
  // The part of the message that stays the same at the default threshold; the background colour
  // follows it.
  const std::string line = " partly transparent: colour 0 under 50% alpha, else laid over the background colour ";
  // Either `want` lists every pixel, or it is empty and only the shadow's pixels are checked.
  struct Case {
    const char* name;
    Bytes png;
    std::vector<std::string> options;
    std::string want_palet;  // the first entries of the SetPalet line
    std::vector<std::uint8_t> want;
    std::string want_err;
  } cases[] = {
      // The shadow is colour 0; the edge, laid over black, is a darker red of its own.
      {"a soft shadow by default", soft, {}, "SetPalet=0x000,0x0F0,0x0C0,", {},
       "zrktool convert: 11 pixels are" + line + "0x000 (--alpha-threshold)\n"},
      // From 45 % the shadow is opaque: black over a white colour 0 makes a grey.
      {"a soft shadow at 45 % over white", soft, {"--alpha-threshold", "45%", "--keep", "0=0xFFF"},
       "SetPalet=0xFFF,0x0F0,0x3F3,0x888,", {},
       "zrktool convert: 11 pixels are partly transparent: colour 0 under 45% alpha, else laid over the background "
       "colour 0xFFF (--alpha-threshold)\n"},
      // The hole is colour 0, and colour 0 is black, not the entry's hidden magenta.
      {"a palette picture with a transparent entry", holed, {}, "SetPalet=0x000,0xFF0,0x00F,",
       {0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0}, ""},
  };
  // Over black the edge is 255 * 204 / 255 = 204 red, 0x0C0. Over white its green and blue are 255
  // * 51 / 255 = 51, giving 0x3F3, and the black shadow becomes 255 * 140 / 255 = 140, nearest to
  // 136, so 0x888.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.files["p.png"] = c.png;
    std::vector<std::string> args = {"p.png", "p.pck"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun r = RunIn(RunConvert, fs, args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Only the entries that the case names are compared, from the start of the line; the rest of
    // the palette is not its concern.
    EXPECT_EQ(r.out.substr(0, c.want_palet.size()), c.want_palet) << r.out;
    EXPECT_EQ(r.err, c.want_err);
    const std::vector<std::uint8_t> pixels = Indexes(fs, "p.pck");
    if (!c.want.empty()) {
      EXPECT_EQ(pixels, c.want);
    } else {
      // The shadow: colour 0 by default, one grey colour at 45 %.
      for (int y = 5; y < 7; ++y) {
        // At 45 % the square is met first and becomes 1, the edge 2 and the shadow 3. By default
        // the shadow lies under 50 % and joins the ground as 0.
        for (int x = 3; x < 7; ++x) EXPECT_EQ(pixels[static_cast<std::size_t>(y * 8 + x)], c.options.empty() ? 0 : 3);
      }
    }
  }
}

// The error stream is compared whole, so an extra line fails the test as well as a missing one.
// The wording may not depend on the output format.
TEST(ToolConvertMessages, EveryMergeAndMoveIsReportedForEveryFormat) {
  // The word FORMAT among the arguments is a place holder, filled in below for each format.
  struct Case {
    const char* name;
    std::map<std::string, Bytes> files;
    std::vector<std::string> args;
    std::string want_err;
  } cases[] = {
      {"nine greys reduced",
       {{"g.png", NineGreys()}},
       {"g.png", "--format", "FORMAT"},
       "zrktool convert: warning: the pictures have 9 colours on the 4096-colour grid; they are reduced to 8\n"
       // Merged greys stay grey; of the two, 0x777, which 0x888, the lightest, then takes
       // clearly (were 0x888 kept, 0x777 would lie halfway between 0x666 and it).
       "zrktool convert: colour 7 (0x777) shows 2 source colours, 2 pixels: 0x777 (1), 0x888 (1)\n"},
      {"a palette picture of nine indexes",
       {{"p.png", test::PalettePng(test::Picture(9, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8}), 16)}},
       {"p.png", "--format", "FORMAT"},
       "zrktool convert: warning: the pictures have 9 colours on the 4096-colour grid; they are reduced to 8\n"
       // Index 1 joins the background, nearest to its true colour; the indexes after it move down.
       "zrktool convert: colour 0 (0xF00) shows 2 source colours, 2 pixels: 0xE14 (1), 0xF00 (1)\n"
       "zrktool convert: p.png: palette index 1 (0xE14) becomes colour 0 (0xF00)\n"
       "zrktool convert: p.png: palette index 2 (0xE29) becomes colour 1 (0xE29)\n"
       "zrktool convert: p.png: palette index 3 (0xD3D) becomes colour 2 (0xD3D)\n"
       "zrktool convert: p.png: palette index 4 (0xD42) becomes colour 3 (0xD42)\n"
       "zrktool convert: p.png: palette index 5 (0xC56) becomes colour 4 (0xC56)\n"
       "zrktool convert: p.png: palette index 6 (0xC6B) becomes colour 5 (0xC6B)\n"
       "zrktool convert: p.png: palette index 7 (0xB7F) becomes colour 6 (0xB7F)\n"
       "zrktool convert: p.png: palette index 8 (0xB84) becomes colour 7 (0xB84)\n"},
      {"a given palette",
       {{"f.png", Figure(R, kGrey)}},
       {"f.png", "--format", "FORMAT", "--palette",
        "0x000,0xFFF,0x0F0,0x00F,0xF00,0x888,0x0FF,0xFF0,0,0,0,0,0,0,0,0"},
       "zrktool convert: warning: the pictures' 3 colours on the 4096-colour grid are mapped to the 8 colours of "
       "the given palette\n"
       // White and red are entries; only the grey moves.
       "zrktool convert: colour 5 (0x888) shows 1 source colour, 1 pixel: 0x777 (1)\n"},
      {"colours that fit say nothing", {{"f.png", Figure(R, kGrey)}}, {"f.png", "--format", "FORMAT"}, ""},
  };
  // With the given palette, white and red are found exactly as entries 1 and 2. Grey 0x777 is not
  // there and goes to 0x888, entry 5, the only mapping with something to report.
  for (const Case& c : cases) {
    for (const char* format : {"pck", "i_g", "mag"}) {
      SCOPED_TRACE(std::string(c.name) + " " + format);
      MemoryFileSystem fs;
      for (const auto& [name, bytes] : c.files) fs.files[name] = bytes;
      std::vector<std::string> args = c.args;
      for (std::string& a : args) {
        if (a == "FORMAT") a = format;
      }
      const ToolRun r = RunIn(RunConvert, fs, args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, c.want_err);
    }
  }
}

// Each dither method runs twice on the same input, and the images, the preview and the printed
// lines must be equal to the last byte.
TEST(ToolConvertMessages, DitheringIsSaidAndTheSetIsDeterministic) {
  for (const char* dither : {"fs", "fs=0.5", "bayer2", "bayer4", "bayer8"}) {
    SCOPED_TRACE(dither);
    std::vector<std::vector<Bytes>> runs;
    // Each run gets a fresh file system, so the second cannot find outputs of the first.
    for (int run = 0; run < 2; ++run) {
      MemoryFileSystem fs;
      fs.files["a.png"] = Photo(40, 30, 1);
      fs.files["b.png"] = Photo(21, 17, 2);
      const ToolRun r =
          RunIn(RunConvert, fs, {"a.png", "b.png", "--format", "mag", "--dither", dither, "--preview", "p.png"});
      ASSERT_EQ(r.status, 0) << r.err;
      // The dither note must be the last message. The merge counts before it depend on the picture
      // and are not compared with a fixed text.
      const std::string last = r.err.substr(r.err.rfind("zrktool convert: "));
      EXPECT_EQ(last, "zrktool convert: dithered with " + std::string(dither) +
                          ": a source colour's pixels mix neighbouring colour numbers; the counts above are before "
                          "dithering\n");
      // Collects all the run produced except its messages.
      runs.push_back({fs.files["a.mag"], fs.files["b.mag"], fs.files["p.png"], test::Bytes(r.out)});
    }
    EXPECT_EQ(runs[0], runs[1]);
  }
}

// A width x height RGB picture of six colours on the grid, in diagonal stripes.
Bytes Stripes(int width, int height, int seed) {
  // Every component is a multiple of 17, so the grid changes none of them, and six colours fit in
  // the eight numbers without a merge.
  static constexpr std::uint8_t kColours[6][3] = {{0, 0, 0}, {255, 255, 255}, {204, 34, 34},
                                                  {34, 170, 68}, {255, 204, 0}, {51, 85, 204}};
  Bytes rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Stripes are three pixels wide and move on one colour every second row. The seed turns the
      // order of the colours, so two pictures of one size differ.
      const auto& c = kColours[(x / 3 + y / 2 + seed) % 6];
      rgb.insert(rgb.end(), {c[0], c[1], c[2]});
    }
  }
  return test::SimplePng(width, height, test::kPngRgb, rgb);
}

// Takes the set all the way: convert, a script made of the printed lines, zrkmake, then render.
// The sheet must show each pixel in the colour that the printed palette gives its number.
TEST(ToolConvertRoundTrip, TheCompiledSetRendersInTheColoursConverted) {
  // With `drawn` set the sheet is also compared with the source pictures, which can hold only if
  // no colour was merged, moved or dithered.
  struct Case {
    const char* name;
    Bytes a, b;
    std::vector<std::string> options;
    bool drawn;  // the pictures' colours fit: the sheet shows exactly the colours drawn
  } cases[] = {
      {"pixel art", Stripes(24, 10, 0), Stripes(24, 10, 3), {}, true},
      {"photographs, dithered", Photo(24, 10, 3), Photo(24, 10, 4), {"--dither", "fs"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.files["a.png"] = c.a;
    fs.files["b.png"] = c.b;
    std::vector<std::string> args = {"a.png", "b.png", "--format", "pck", "-o", "art"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun r = RunIn(RunConvert, fs, args);
    ASSERT_EQ(r.status, 0) << r.err;
    // The printed palette is the yardstick for both pictures, so it must have all sixteen words
    // before it is indexed with pixel values.
    const std::vector<std::uint16_t> words = Words(r.out);
    ASSERT_EQ(words.size(), 16u);
    // The printed lines, pasted into a script as they stand.
    fs.files["set.zrc"] = test::Bytes("CharNo=1\n" + r.out.substr(r.out.find("FileName1")) +
                                      "Char1Pattern1=FileName1\nChar1Pattern2=FileName2\n" +
                                      r.out.substr(0, r.out.find('\n') + 1));
    // The compiler runs in the same in-memory file system and finds the images under the names
    // that the printed lines give. The fixed source date keeps the clock out of the result.
    BufferConsole compiler;
    DriverInput input;
    input.args = {"set.zrc"};
    input.source_date_epoch = "7";
    ASSERT_EQ(RunZrkmake(input, fs, compiler), 0) << compiler.out;
    const ToolRun render = RunIn(RunRender, fs, {"set.zrk", "-o", "sheet.png"});
    ASSERT_EQ(render.status, 0) << render.err;
    const test::RgbPixels sheet = test::DecodeRgb(fs.files["sheet.png"]);
    // A border of one dot, then each 24-wide picture followed by one dot: 1 + 2 * 25 = 51. The
    // second picture therefore starts at x = 1 + 25.
    ASSERT_EQ(sheet.width, 1 + 2 * 25);
    const std::vector<std::uint8_t> a = Indexes(fs, "art/a.pck");
    const std::vector<std::uint8_t> b = Indexes(fs, "art/b.pck");
    const test::RgbPixels drawn_a = test::DecodeRgb(c.a);
    const test::RgbPixels drawn_b = test::DecodeRgb(c.b);
    // 24 x 10 pixels; the loop below indexes by row times 24 and needs all of them.
    ASSERT_EQ(a.size(), 240u);
    std::size_t differ = 0;
    // The colour numbers found in the first picture, to see how much of the palette it makes use
    // of.
    std::set<std::uint8_t> used;
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 24; ++x) {
        const std::size_t at = static_cast<std::size_t>(y * 24 + x);
        used.insert(a[at]);
        // Compares by way of the image file and the words, so an error in convert, in the compiler
        // or in render shows up here.
        differ += sheet.At(1 + x, 1 + y) != WordColour(words[a[at]]);
        differ += sheet.At(1 + 25 + x, 1 + y) != WordColour(words[b[at]]);
        if (c.drawn) {
          differ += sheet.At(1 + x, 1 + y) != drawn_a.At(x, y);
          differ += sheet.At(1 + 25 + x, 1 + y) != drawn_b.At(x, y);
        }
      }
    }
    EXPECT_EQ(differ, 0u);
    // The stripes use exactly their six colours, and the dithered photograph is expected to use
    // all eight numbers.
    EXPECT_EQ(used.size(), c.drawn ? 6u : 8u);
  }
}

// Gives one palette as a script with numbers, a script that names a MAG, a script with its
// extension in capitals, a MAG, a PNG and plain text. The palette command and convert must treat
// them alike.
TEST(ToolConvertPalette, EverySourceGivesTheSamePalette) {
  // Greys in 0..7, colours in 8..15.
  const std::string values = "0x000,0x222,0x444,0x666,0x888,0xAAA,0xCCC,0xFFF,0x00F,0x0F0,0xF00,0x0FF,0xF0F,0xFF0,0x123,0x888";
  // The MAG of a palette PNG written from those values.
  std::array<Rgb, 16> colours{};
  // The same sixteen values as the text above, as numbers; the two lists have to be changed
  // together.
  const std::vector<std::uint16_t> words = {0x000, 0x222, 0x444, 0x666, 0x888, 0xAAA, 0xCCC, 0xFFF,
                                            0x00F, 0x0F0, 0xF00, 0x0FF, 0xF0F, 0xFF0, 0x123, 0x888};
  for (int i = 0; i < 16; ++i) {
    // Each word is spread to 8-bit components, since the MAG and the PNG hold those. They are
    // multiples of 17, so reading them back gives the same words.
    const std::uint32_t c = WordColour(words[i]);
    colours[i] = {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)};
  }
  MemoryFileSystem fs;
  fs.files["pal.mag"] = EncodeMag(test::Picture(1, 1, {0}), colours, 0);
  fs.files["pal.png"] = EncodeIndexedPng(test::Picture(1, 1, {0}), colours);
  fs.files["numbers.zrc"] = test::Bytes("CharNo=1\nSetPalet=" + values + "\nXChangePlane=B\n");
  // This source goes through two files, the script and the MAG it names, and uses CR LF line ends.
  fs.files["named.zrc"] = test::Bytes("CharNo=1\r\nSetPalet=pal.mag\r\n");
  fs.files["grey.png"] = NineGreys();
  // Two values where SetPalet= needs sixteen: the compiler refuses the script, which one of the
  // failures below expects.
  fs.files["bad.zrc"] = test::Bytes("CharNo=1\nSetPalet=0x000,0x001\n");
  const std::string line = "SetPalet=" + values + "\n";
  fs.files["UPPER.ZRC"] = fs.files["numbers.zrc"];
  for (const std::string& source : {std::string("numbers.zrc"), std::string("named.zrc"), std::string("UPPER.ZRC"),
                                    std::string("pal.mag"), std::string("pal.png"), values}) {
    SCOPED_TRACE(source);
    const ToolRun shown = RunIn(RunPalette, fs, {source, "-o", "swatch.png"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    // The output opens with the line ready for a script and then lists the entries, one per line.
    EXPECT_EQ(shown.out.substr(0, line.size()), line);
    // An entry's line is 19 characters: the number in two places, the word, the colour and the
    // line feed. The 22 compared here end with the number of the second line.
    EXPECT_EQ(shown.out.substr(line.size(), 22), " 0  0x000  #000000\n 1 ");
    EXPECT_EQ(shown.out.substr(shown.out.size() - 19), "15  0x888  #888888\n");
    const test::RgbPixels swatch = test::DecodeRgb(fs.files["swatch.png"]);
    ASSERT_EQ(swatch.width, 128);
    ASSERT_EQ(swatch.height, 32);
    // The swatch is two rows of eight squares of 16 dots, and each is sampled 8 dots in from its
    // corner. Entry 9 is at x = 1 * 16 + 8 = 24, y = 24.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(swatch.At((i % 8) * 16 + 8, (i / 8) * 16 + 8), WordColour(words[i])) << i;
    // To standard output the swatch alone, no text after it.
    const ToolRun piped = RunIn(RunPalette, fs, {source, "-o", "-"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    // With the name - the PNG goes to standard output. Text mixed into it would damage the
    // picture, so the bytes must equal those of the file.
    EXPECT_EQ(test::Bytes(piped.out), fs.files["swatch.png"]);
    // Converting against it: each colour to its nearest entry of 0..7, the line unchanged.
    const ToolRun converted = RunIn(RunConvert, fs, {"grey.png", "--format", "pck", "--palette", source});
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(converted.out, line + "FileName1=grey.pck\n");
    // Grey v has OKLab L 0, .178, .252, .321, .387, .45, .51, .569, .627 for v = 0..8.
    EXPECT_EQ(Indexes(fs, "grey.pck"), (std::vector<std::uint8_t>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4}));
  }
  // The compiler's own words follow, as UTF-8 lines.
  struct Case {
    // The palette command must end with status 1, pass on the reason and print nothing on standard
    // output.
    const char* source;
    std::string want_err;
  } failures[] = {
      {"none.zrc",
       "zrktool palette: none.zrc: zrkmake cannot take a palette from it; it says:\nCan't open [none.zrc]\n"
       "Usage : zrkmake [filename.zrc]\n"},
      {"bad.zrc",
       "zrktool palette: bad.zrc: zrkmake cannot take a palette from it; it says:\n"
       "\u30d1\u30ec\u30c3\u30c8\u306e\u6570\u304c\u9055\u3044\u307e\u3059\n"
       "Error bad.zrc 2 : \u69cb\u6587\u304c\u7570\u5e38\u3067\u3059\n"},
      {"none.mag",
       "zrktool palette: none.mag: zrkmake cannot take a palette from it; it says:\nCan't open [none.mag]\n"},
      {"grey.png", "zrktool palette: grey.png: not a palette PNG: a grey or RGB picture has no palette to take\n"},
      {"0x000,0x00F",
       "zrktool palette: '0x000,0x00F': not sixteen 0xGRB values (or a MAG file) as SetPalet= takes them; zrkmake "
       "says:\n\u30d1\u30ec\u30c3\u30c8\u306e\u6570\u304c\u9055\u3044\u307e\u3059\n"},
  };
  // The good files of the loop above are still in the file system, so grey.png is found and
  // refused for its kind, not for being absent.
  for (const Case& c : failures) {
    SCOPED_TRACE(c.source);
    const ToolRun r = RunIn(RunPalette, fs, {c.source});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.want_err);
    EXPECT_EQ(r.out, "");
  }
}

// First the effect of kept entries on a palette found from the picture and on a given one, then
// the command lines that must be refused with nothing written.
TEST(ToolConvertOptions, KeptEntriesStayAndBadOptionsAreRefused) {
  MemoryFileSystem fs;
  fs.files["a.png"] = Photo(30, 20, 5);
  // Both ways of writing an option are used, --keep 0=0x123 and --keep=6=F0F, the second also
  // without the 0x. With seven colours the numbers in use are 0..6, so 6 is the highest that can
  // be kept.
  const ToolRun kept = RunIn(RunConvert, fs, {"a.png", "--format", "i_g", "--keep", "0=0x123", "--keep=6=F0F", "--colors", "7"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  const std::vector<std::uint16_t> words = Words(kept.out);
  ASSERT_EQ(words.size(), 16u);
  EXPECT_EQ(words[0], 0x123);
  EXPECT_EQ(words[6], 0xF0F);
  // Number 7 lies outside --colors 7, so it holds the default, and no pixel may use it.
  EXPECT_EQ(words[7], kDefaultPalette.Entry[7]);
  for (std::uint8_t p : Indexes(fs, "a.i_g")) ASSERT_LT(p, 7);
  // A kept entry that replaces one of a given palette is said, and the line shows it.
  const ToolRun over = RunIn(RunConvert, fs, {"a.png", "--format", "pck", "--palette", PaletteValues(std::vector<std::uint16_t>(16, 0x444)),
                                              "--keep", "3=0x444", "--keep", "0=0xFFF"});
  ASSERT_EQ(over.status, 0) << over.err;
  // Only the first line is compared. The messages after it report how the photograph's colours
  // were mapped, which is not the point here.
  EXPECT_EQ(over.err.substr(0, over.err.find('\n') + 1),
            "zrktool convert: warning: --keep 0=0xFFF replaces entry 0 (0x444) of the palette given\n");
  // Entry 3 was 0x444 already, so keeping it at 0x444 replaces nothing and must not be mentioned.
  EXPECT_EQ(over.err.find("--keep 3"), std::string::npos);
  EXPECT_EQ(Words(over.out)[0], 0xFFF);

  // The hint at the end of messages about a wrong option. Messages about a file or an output name
  // do not carry it.
  const std::string see = " (see zrktool convert --help)\n";
  // A command line and the exact refusal it must get.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string want_err;
    int status = 2;  // a command line refused; 1 for an output that would replace an input
  } cases[] = {
      {"colors 0", {"a.png", "--format", "pck", "--colors", "0"},
       "zrktool convert: --colors '0': must be a whole number 1..8" + see},
      {"keep 8", {"a.png", "--format", "pck", "--keep", "8=0x000"},
       "zrktool convert: --keep '8=0x000': must be I=0xGRB with I 0..7 and GRB three hexadecimal digits" + see},
      {"keep not hex", {"a.png", "--format", "pck", "--keep", "1=0xGGG"},
       "zrktool convert: --keep '1=0xGGG': must be I=0xGRB with I 0..7 and GRB three hexadecimal digits" + see},
      {"keep past colors", {"a.png", "--format", "pck", "--colors", "4", "--keep", "5=0x000"},
       "zrktool convert: --keep 5 lies beyond the 4 colour numbers of --colors 4" + see},
      {"dither unknown", {"a.png", "--format", "pck", "--dither", "fs2"},
       "zrktool convert: --dither 'fs2': must be none, bayer2, bayer4, bayer8, fs or fs=S with S 0.0..1.0" + see},
      {"strength above 1", {"a.png", "--format", "pck", "--dither=fs=1.5"},
       "zrktool convert: --dither 'fs=1.5': must be none, bayer2, bayer4, bayer8, fs or fs=S with S 0.0..1.0" + see},
      {"strength missing", {"a.png", "--format", "pck", "--dither", "fs="},
       "zrktool convert: --dither 'fs=': must be none, bayer2, bayer4, bayer8, fs or fs=S with S 0.0..1.0" + see},
      {"alpha threshold above 100", {"a.png", "--format", "pck", "--alpha-threshold", "101"},
       "zrktool convert: --alpha-threshold '101': must be a percentage of full alpha, a whole number 0..100 (50 or "
       "50%)" + see},
      {"alpha threshold as a fraction", {"a.png", "--format", "pck", "--alpha-threshold=0.5"},
       "zrktool convert: --alpha-threshold '0.5': must be a percentage of full alpha, a whole number 0..100 (50 or "
       "50%)" + see},
      {"alpha threshold empty", {"a.png", "--format", "pck", "--alpha-threshold", "%"},
       "zrktool convert: --alpha-threshold '%': must be a percentage of full alpha, a whole number 0..100 (50 or "
       "50%)" + see},
      {"format unknown", {"a.png", "--format", "png"},
       "zrktool convert: --format 'png': must be i_g, pck or mag" + see},
      {"a folder without a format", {"a.png", "b.pck", "-o", "dir"},
       "zrktool convert: -o DIR applies with --format" + see},
      {"a set without a format", {"a.png", "a.png", "b.pck"},
       "zrktool convert: several pictures need --format pck, i_g or mag" + see},
      {"nine pictures", {"a.png", "a.png", "a.png", "a.png", "a.png", "a.png", "a.png", "a.png", "a.png", "--format", "pck"},
       "zrktool convert: 9 pictures given; a script names at most 8 image files" + see},
      {"two pictures of one name", {"a.png", "x/a.png", "--format", "pck"},
       "zrktool convert: a.pck: two pictures would be written to this one output\n"},
      {"the preview to standard output", {"a.png", "--format", "pck", "--preview", "-"},
       "zrktool convert: --preview '-': must be a PNG file name (standard output carries the script lines)" + see},
      {"the preview over an input", {"a.png", "--format", "pck", "--preview", "a.png"},
       "zrktool convert: will not write a.png: it is the input a.png (nothing was written)\n", 1},
      {"one entry kept twice", {"a.png", "--format", "pck", "--keep", "0=0xFFF", "--keep", "0=0x000"},
       "zrktool convert: --keep 0 given twice" + see},
      {"a preview scale without a preview", {"a.png", "--format", "pck", "--scale", "2"},
       "zrktool convert: --scale applies with --preview" + see},
      {"a preview scale of 9", {"a.png", "--format", "pck", "--preview", "p.png", "--scale", "9"},
       "zrktool convert: --scale '9': must be a whole number 1..8" + see},
      // Names the FileName lines could not hold.
      {"a blank in the folder", {"a.png", "--format", "pck", "-o", "my art"},
       "zrktool convert: my art/a.pck: no script can name this output: zrkmake drops the blanks and TABs of a line "
       "(nothing was written)\n"},
      {"a comment", {"a.png", "--format", "pck", "-o", "art;1"},
       "zrktool convert: art;1/a.pck: no script can name this output: a ';' begins a comment (nothing was written)\n"},
      {"a line feed", {"a.png", "--format", "pck", "-o", "art\nCharNo=4"},
       "zrktool convert: art\\x0ACharNo=4/a.pck: no script can name this output: a line end splits the line (nothing "
       "was written)\n"},
      {"more than 31 bytes", {"a.png", "--format", "pck", "-o", "a-folder-of-twenty-six-bytes"},
       "zrktool convert: a-folder-of-twenty-six-bytes/a.pck: no script can name this output: it is 34 bytes long; a "
       "FileName line keeps 31 (nothing was written)\n"},
  };
  // Some cases name pictures that are not there, such as x/a.png, and still expect the clash of
  // names, so that is found before the pictures are opened. In the last case 28 bytes of folder
  // and 6 of /a.pck make 34, over the 31 that a FileName line keeps.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file system is shared by all cases, so the count is taken anew before each run and must
    // not have grown after it.
    const std::size_t files = fs.files.size();
    const ToolRun r = RunIn(RunConvert, fs, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.want_err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fs.files.size(), files);
  }
}

// Samples dots of the preview, which sets each source picture on the left and its converted form
// on the right, one picture below the other.
TEST(ToolConvertPreview, SourceBesideTheResultScaledInThePaletteUsed) {
  MemoryFileSystem fs;
  fs.files["a.png"] = Figure(R, B);
  // The top left pixel is clear, the two beside it in the square are red, and the last is blue.
  // The clear one must look different on the two sides of the preview.
  fs.files["b.png"] = test::SimplePng(2, 2, test::kPngRgba, {0, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255});
  const ToolRun r = RunIn(RunConvert, fs, {"a.png", "b.png", "--format", "pck", "--preview", "p.png", "--palette",
                                           "0x000,0x080,0xFFF,0x00F,0,0,0,0,0,0,0,0,0,0,0,0"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Both pictures are mapped to the given palette, in which pure red is missing and 0x080, a dark
  // red, comes nearest to it. That makes the two sides differ visibly.
  const test::RgbPixels p = test::DecodeRgb(fs.files["p.png"]);
  // Scale 4 (128 / 4 is more than 4): margins of 4, the source at x 4, the result at 24.
  ASSERT_EQ(p.width, 3 * 4 + 2 * 16);
  // Margin, 3 rows at scale 4, margin, 2 rows at scale 4, margin: 32 in all. The second picture
  // thus begins at y = 4 + 12 + 4 = 20.
  ASSERT_EQ(p.height, 4 + 12 + 4 + 8 + 4);
  EXPECT_EQ(p.At(0, 0), 0x404040u);
  EXPECT_EQ(p.At(4 + 4 + 1, 4 + 4 + 2), 0xFF0000u);   // source red at (1, 1)
  EXPECT_EQ(p.At(24 + 4 + 1, 4 + 4 + 2), 0x880000u);  // shown as entry 1, 0x080
  // x 35 is 11 dots into the result, y 11 is 7 dots down; divided by 4 that is pixel (2, 1), the
  // blue one. Both are the last dot of their square, which checks the far edge of the scaling.
  EXPECT_EQ(p.At(24 + 8 + 3, 4 + 7), 0x0000FFu);      // blue stays blue
  EXPECT_EQ(p.At(24 + 0, 4), 0xFFFFFFu);              // white
  EXPECT_EQ(p.At(4 + 1, 20 + 1), 0x404040u);          // b's transparent pixel, in the ground
  EXPECT_EQ(p.At(24 + 1, 20 + 1), 0x000000u);         // which is colour 0
  // --scale sets the factor; a picture over 64 dots is still enlarged, twice.
  fs.files["wide.png"] = Photo(100, 10, 1);
  // The width is three margins of 4 and twice the widest picture, the height the scaled pictures
  // with a margin around each. The margins do not grow with the scale.
  struct Case {
    std::vector<std::string> args;
    int width, height;
  } cases[] = {
      {{"a.png", "b.png", "--format", "pck", "--preview", "p.png", "--scale", "1"}, 3 * 4 + 2 * 4, 4 + 3 + 4 + 2 + 4},
      {{"a.png", "--format", "pck", "--preview", "p.png", "--scale", "8"}, 3 * 4 + 2 * 32, 4 + 24 + 4},
      {{"wide.png", "--format", "pck", "--preview", "p.png"}, 3 * 4 + 2 * 200, 4 + 20 + 4},
  };
  // At scale 8 the 4 x 3 picture takes 32 x 24 dots. The wide one, 100 x 10 without a scale given,
  // takes 200 x 20.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const ToolRun scaled = RunIn(RunConvert, fs, c.args);
    ASSERT_EQ(scaled.status, 0) << scaled.err;
    const test::RgbPixels q = test::DecodeRgb(fs.files["p.png"]);
    EXPECT_EQ(q.width, c.width);
    EXPECT_EQ(q.height, c.height);
  }
}

// The source side must show what the conversion worked with, not the raw PNG: mixed pixels already
// mixed, dropped ones as the preview's ground.
TEST(ToolConvertPreview, PartlyTransparentPixelsAsTheConversionSawThem) {
  // Red at alpha 200 and green at alpha 60 on a white picture: over the 50 % threshold the red
  // is laid over the background, white; below it the green is transparent.
  MemoryFileSystem fs;
  // In reading order white, red at 200 / 255 = 78 %, green at 60 / 255 = 24 %, white, so one pixel
  // falls on each side of the 50 % threshold.
  fs.files["a.png"] = test::SimplePng(2, 2, test::kPngRgba,
                                      {255, 255, 255, 255, 255, 0, 0, 200, 0, 255, 0, 60, 255, 255, 255, 255});
  const ToolRun r = RunIn(RunConvert, fs, {"a.png", "--format", "pck", "--preview", "p.png", "--scale", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const test::RgbPixels p = test::DecodeRgb(fs.files["p.png"]);
  // At scale 1 the source begins at x = 4 and the result at 4 + 2 + 4 = 10.
  ASSERT_EQ(p.width, 3 * 4 + 2 * 2);
  // (255 x 200 + 255 x 55) / 255 = 255 red; (0 x 200 + 255 x 55 + 127) / 255 = 55 green and blue.
  EXPECT_EQ(p.At(4 + 1, 4), 0xFF3737u);
  EXPECT_EQ(p.At(4 + 0, 4 + 1), 0x404040u);  // transparent: the ground
  // An opaque pixel comes through unchanged, which also shows that the ground colour seen above
  // belongs to the clear pixel only.
  EXPECT_EQ(p.At(4 + 0, 4), 0xFFFFFFu);
  // The converted side shows the transparent pixel as colour 0, the white background.
  EXPECT_EQ(p.At(4 + 2 + 4 + 0, 4 + 1), 0xFFFFFFu);
}


// Adds one picture to scripts of many shapes and compares the whole script afterwards, so every
// byte outside the new or replaced line must stay, line ends and comments included.
TEST(ToolConvertInto, NewLinesOnFreeNumbersThePaletteKeptOrReplaced) {
  // White, blue and red on entries 0..2 (the picture shows red first); the rest grey.
  const std::vector<std::uint16_t> set_words = {0xFFF, 0x00F, 0x0F0, 0x888, 0x888, 0x888, 0x888, 0x888,
                                                0x000, 0x000, 0x000, 0x000, 0x000, 0x000, 0x000, 0x000};
  // The palette text for the scripts. Its colours stand in another order than the picture would
  // number them itself, so the pixel values tell which of the two palettes was used.
  const std::string set_palette = PaletteValues(set_words);
  // An earlier SetPalet in the --repalette case. A later one overrides it, so it must be left
  // alone.
  const std::string other_palette = PaletteValues(std::vector<std::uint16_t>(16, 0x123));
  // A script, the options added to the run, and the script, output and messages expected after it.
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> options;
    std::string want;  // {P} stands for the palette the run printed
    std::string want_out;
    std::string want_err;
  } cases[] = {
      {"the set's palette kept; a number a pattern names is not free; CR LF and blanks kept",
       "CharNo=1\r\nFileName1 = x.pck\r\nChar1Pattern1=FileName1\r\nChar1Pattern2=FileName2\r\n\r\nSetPalet=" +
           set_palette + "\r\n",
       {},
       "CharNo=1\r\nFileName1 = x.pck\r\nFileName3 = a.pck\r\nChar1Pattern1=FileName1\r\nChar1Pattern2=FileName2\r\n"
       "\r\nSetPalet=" +
           set_palette + "\r\n",
       "FileName3=a.pck\ns.zrc: 1 FileName line added; its palette kept\n",
       ""},
      {"a set without palette or pictures takes the pictures' palette, before a last line zrkmake never applies",
       "CharNo=1\nTime=5", {}, "CharNo=1\nFileName1=a.pck\nSetPalet={P}\nTime=5",
       "SetPalet={P}\nFileName1=a.pck\ns.zrc: 1 FileName line added; a SetPalet added\n", ""},
      {"nothing after the 0x1A mark counts; the lines go after the last comment",
       "CharNo=1\n; the end\n\x1A" "FileName1=junk\n", {"-o", "art"},
       "CharNo=1\n; the end\nFileName2=art/a.pck\nSetPalet={P}\n\x1A" "FileName1=junk\n",
       "SetPalet={P}\nFileName2=art/a.pck\ns.zrc: 1 FileName line added; a SetPalet added\n", ""},
      {"a number hidden from the compile is not free: after a mid-line 0x1A, on a last line without a line feed",
       "CharNo=1\nTime=5\x1A\nFileName1=y.pck\nFileName2=z.pck", {},
       "CharNo=1\nFileName3=a.pck\nSetPalet={P}\nTime=5\x1A\nFileName1=y.pck\nFileName2=z.pck",
       "SetPalet={P}\nFileName3=a.pck\ns.zrc: 1 FileName line added; a SetPalet added\n", ""},
      {"a number hidden from the compile is not free: joined to a comment by a lone CR",
       "CharNo=1\n; an old line\rFileName1=y.pck\n", {},
       "CharNo=1\n; an old line\rFileName1=y.pck\nFileName2=a.pck\nSetPalet={P}\n",
       "SetPalet={P}\nFileName2=a.pck\ns.zrc: 1 FileName line added; a SetPalet added\n", ""},
      {"a picture the script names and nobody has made is that output (as in zrktool new's template)",
       "CharNo=1\nFileName1 = a.pck\n; SetPalet = 0x000\nChar1Pattern1 = FileName1\n", {},
       "CharNo=1\nFileName1 = a.pck\nSetPalet = {P}\n; SetPalet = 0x000\nChar1Pattern1 = FileName1\n",
       "SetPalet={P}\nFileName1=a.pck\ns.zrc: 0 FileName lines added; a SetPalet added\n", ""},
      {"--repalette replaces the effective SetPalet, comment and all, and names what it recolours",
       "SetPalet=" + other_palette + "\nFileName2 = x.pck\nFileName3 = y.pck\nSetPalet = " + set_palette +
           " ; the sea\nXChangePlane=B\n",
       {"--repalette"},
       "SetPalet=" + other_palette + "\nFileName2 = x.pck\nFileName3 = y.pck\nFileName1 = a.pck\nSetPalet = {P}\nXChangePlane=B\n",
       "SetPalet={P}\nFileName1=a.pck\ns.zrc: 1 FileName line added; its SetPalet replaced\n",
       "zrktool convert: warning: s.zrc: the new SetPalet changes the colours of the set's other pictures: "
       "FileName2 'x.pck'\n"},
  };
  // In the --repalette case entry 0 is white before and after, while entry 3 goes from 0x888 back
  // to a default. Only x.pck shows colour 3, so it is named; y.pck shows nothing but 0 and is left
  // out.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.files["a.png"] = Figure(R, B);
    fs.files["s.zrc"] = test::Bytes(c.script);
    // A picture of the set in colour numbers 0 and 3, and one in 0 alone.
    fs.files["x.pck"] = EncodePck(test::Picture(2, 1, {0, 3}));
    fs.files["y.pck"] = EncodePck(test::Picture(2, 1, {0, 0}));
    // The format is not given here: with --into alone the runs write a PCK.
    std::vector<std::string> args = {"a.png", "--into", "s.zrc"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun r = RunIn(RunConvert, fs, args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Empty when the script's palette was kept, because the output then begins with the FileName
    // line. In that case the palette in force is the one written into the script.
    const std::vector<std::uint16_t> printed = Words(r.out);
    const std::string palette = printed.size() == 16 ? PaletteValues(printed) : set_palette;
    // Puts the palette in the place of each {P}. The loop ends because the values inserted contain
    // no brace.
    const auto filled = [&](std::string text) {
      for (std::size_t at = text.find("{P}"); at != std::string::npos; at = text.find("{P}"))
        text.replace(at, 3, palette);
      return text;
    };
    EXPECT_EQ(std::string(fs.files["s.zrc"].begin(), fs.files["s.zrc"].end()), filled(c.want));
    EXPECT_EQ(r.out, filled(c.want_out));
    EXPECT_EQ(r.err, c.want_err);
    // The image is in the palette the script now has.
    if (palette == set_palette) {
      // Red in the middle is entry 2 of the set's palette and blue beside it entry 1. Numbered by
      // itself the picture would have 1 and 2 here.
      EXPECT_EQ(Indexes(fs, "a.pck"), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0}));
    }
  }
}

// A refused run may not change the script, an image or any input, nor add a file, even when the
// fault is found only after the pictures were read.
TEST(ToolConvertInto, RefusalsLeaveEveryFileAsItWas) {
  // All the file numbers a script has, each with a name, so there is none left for a new picture.
  const std::string eight = "FileName1=f1\nFileName2=f2\nFileName3=f3\nFileName4=f4\nFileName5=f5\nFileName6=f6\n"
                            "FileName7=f7\nFileName8=f8\n";
  const std::string see = " (see zrktool convert --help)\n";
  // Status 2 stands for options or names that cannot go together, 1 for a run stopped by what the
  // files hold or by an output that is also an input.
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> args;
    int status;
    std::string want_err;
  } cases[] = {
      {"no number free", eight, {"a.png", "--into", "s.zrc"}, 1,
       "zrktool convert: s.zrc: the script leaves 0 of the file numbers 1..8 free, too few for 1 picture (nothing "
       "was written)\n"},
      {"an output the set names that is an input of the run: the MAG of its SetPalet",
       "SetPalet=pal.mag\nFileName1=pal.mag\n", {"pal.png", "--format", "mag", "--into", "s.zrc"}, 1,
       "zrktool convert: will not write pal.mag: it is the input pal.mag (nothing was written)\n"},
      {"an output the set names that another picture of the run wants too", "FileName1=a.pck\n",
       {"a.png", "art/a.png", "--into", "s.zrc"}, 2,
       "zrktool convert: a.pck: two pictures would be written to this one output\n"},
      {"the preview over the script", "CharNo=1\n", {"a.png", "--into", "s.zrc", "--preview", "s.zrc"}, 1,
       "zrktool convert: will not write s.zrc: it is the input s.zrc (nothing was written)\n"},
      {"the preview over the MAG of the script's SetPalet", "SetPalet=pal.mag\n",
       {"a.png", "--into", "s.zrc", "--preview", "pal.mag"}, 1,
       "zrktool convert: will not write pal.mag: it is the input pal.mag (nothing was written)\n"},
      {"a script zrkmake refuses", "Colour=1\n", {"a.png", "--into", "s.zrc"}, 1,
       "zrktool convert: s.zrc: zrkmake does not read this script; it says:\nError s.zrc 1 : "
       "\u69cb\u6587\u304c\u7570\u5e38\u3067\u3059\n"},
      {"--palette keeps the set's palette only with --repalette", "CharNo=1\n",
       {"a.png", "--into", "s.zrc", "--palette", "pal.mag"}, 2,
       "zrktool convert: --palette with --into needs --repalette: without it the pictures take the script's "
       "palette" + see},
      {"--keep likewise", "CharNo=1\n", {"a.png", "--into", "s.zrc", "--keep", "0=0x000"}, 2,
       "zrktool convert: --keep with --into needs --repalette: without it the pictures take the script's palette" +
           see},
      {"--repalette alone", "CharNo=1\n", {"a.png", "--format", "pck", "--repalette"}, 2,
       "zrktool convert: --repalette applies with --into" + see},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.files["a.png"] = Figure(R, B);
    // The same file name in another folder: both pictures would become a.pck.
    fs.files["art/a.png"] = Figure(B, R);
    fs.files["pal.png"] = Figure(R, B);
    fs.files["s.zrc"] = test::Bytes(c.script);
    // Stands there so that an output or a preview aimed at the script's MAG would visibly destroy
    // something.
    fs.files["pal.mag"] = EncodeMag(test::Picture(1, 1, {0}), {}, 0);
    fs.files["a.pck"] = EncodePck(test::Picture(1, 1, {0}));
    // A full copy of names and contents. Comparing it afterwards catches a file overwritten in
    // place, which a count of files would miss.
    const auto before = fs.files;
    const ToolRun r = RunIn(RunConvert, fs, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.want_err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fs.files, before);
  }
}

// The picture redrawn and converted into the set again: its output replaces the earlier
// conversion on the same FileName line, the script gains no line, and the picture takes the
// set's palette (with --repalette a palette of its own, the other pictures named).
TEST(ToolConvertInto, ARedrawnPictureReplacesItsEarlierConversion) {
  // Blue is entry 1 and red entry 2, so the pixels tell which colours the picture was matched to.
  const std::vector<std::uint16_t> set_words = {0xFFF, 0x00F, 0x0F0, 0x888, 0x888, 0x888, 0x888, 0x888,
                                                0x000, 0x000, 0x000, 0x000, 0x000, 0x000, 0x000, 0x000};
  // FileName1 is taken by another picture of the set, so the conversion gets number 2 and must
  // find it again later.
  const std::string script = "CharNo=1\r\nFileName1 = x.pck\r\nChar1Pattern1=FileName1\r\nSetPalet=" +
                             PaletteValues(set_words) + "\r\n";
  MemoryFileSystem fs;
  fs.files["s.zrc"] = test::Bytes(script);
  fs.files["x.pck"] = EncodePck(test::Picture(2, 1, {0, 3}));
  fs.files["a.png"] = Figure(R, B);
  const ToolRun first = RunIn(RunConvert, fs, {"a.png", "--into", "s.zrc"});
  ASSERT_EQ(first.status, 0) << first.err;
  // The first conversion adds the line; the later ones in this script must reuse it.
  EXPECT_EQ(first.out, "FileName2=a.pck\ns.zrc: 1 FileName line added; its palette kept\n");
  // The script as it stands with the line in place; converting the redrawn picture may not change
  // a byte of it.
  const Bytes after_first = fs.files["s.zrc"];
  EXPECT_EQ(Indexes(fs, "a.pck"), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0}));

  // Redrawn: blue in the middle, red beside it.
  fs.files["a.png"] = Figure(B, R);
  const ToolRun again = RunIn(RunConvert, fs, {"a.png", "--into", "s.zrc"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "FileName2=a.pck\ns.zrc: 0 FileName lines added; its palette kept\n");
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(fs.files["s.zrc"], after_first);
  // The two middle values have changed places against the first run, so the new drawing has really
  // replaced the old image.
  EXPECT_EQ(Indexes(fs, "a.pck"), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0}));

  // With --repalette the picture's own palette replaces the set's (entry 3 the default's
  // again): x.pck, which shows colour 3, is named; the picture replaced is not.
  const ToolRun own = RunIn(RunConvert, fs, {"a.png", "--into", "s.zrc", "--repalette"});
  ASSERT_EQ(own.status, 0) << own.err;
  const std::vector<std::uint16_t> printed = Words(own.out);
  ASSERT_EQ(printed.size(), 16u) << own.out;
  // The run prints a new palette but adds no FileName line, as the picture keeps number 2.
  EXPECT_EQ(own.out, "SetPalet=" + PaletteValues(printed) +
                         "\nFileName2=a.pck\ns.zrc: 0 FileName lines added; its SetPalet replaced\n");
  EXPECT_EQ(own.err,
            "zrktool convert: warning: s.zrc: the new SetPalet changes the colours of the set's other pictures: "
            "FileName1 'x.pck'\n");
  // Builds the expected script from the earlier one by changing just the text of the SetPalet
  // line. The span is the 9 characters of the name and the old values, so the CR LF after it
  // stays. The new line has blanks around the equals sign, like this script's FileName lines.
  std::string want(after_first.begin(), after_first.end());
  want.replace(want.find("SetPalet="), 9 + PaletteValues(set_words).size(), "SetPalet = " + PaletteValues(printed));
  EXPECT_EQ(std::string(fs.files["s.zrc"].begin(), fs.files["s.zrc"].end()), want);

  // A set whose one picture is the one redrawn, without a SetPalet, has no colours to keep:
  // the picture's own palette becomes the set's.
  MemoryFileSystem alone;
  alone.files["s.zrc"] = test::Bytes("CharNo=1\nFileName1=a.pck\nChar1Pattern1=FileName1\n");
  // The old image uses colour 5, but the run replaces it, so that use must not tie the set to a
  // palette.
  alone.files["a.pck"] = EncodePck(test::Picture(2, 1, {0, 5}));
  alone.files["a.png"] = Figure(B, R);
  const ToolRun taken = RunIn(RunConvert, alone, {"a.png", "--into", "s.zrc"});
  ASSERT_EQ(taken.status, 0) << taken.err;
  const std::vector<std::uint16_t> own_words = Words(taken.out);
  ASSERT_EQ(own_words.size(), 16u) << taken.out;
  // White fills the edges and takes entry 0, so blue in the middle gets 1.
  EXPECT_EQ(own_words[1], 0x00F);  // blue, the picture's first colour after the ground
  EXPECT_EQ(taken.out, "SetPalet=" + PaletteValues(own_words) +
                           "\nFileName1=a.pck\ns.zrc: 0 FileName lines added; a SetPalet added\n");
}

// A 12 x 10 cat on a transparent ground, drawn in colours of ghost1.mag's palette: an orange
// (0x4F3 shows #FF4433) head with ears, green (0xE46) eyes and a violet (0x4CE) nose.
Bytes CatPng() {
  // Black with alpha 0. The test that draws the cat tells clear pixels by their being black, so no
  // opaque colour here may be black.
  constexpr std::uint8_t kClear[] = {0, 0, 0, 0};
  constexpr std::uint8_t kFur[] = {0xFF, 0x44, 0x33, 255};
  constexpr std::uint8_t kEye[] = {0x44, 0xEE, 0x66, 255};
  constexpr std::uint8_t kNose[] = {0xCC, 0x44, 0xEE, 255};
  // Ten rows of twelve characters, which must agree with the size given to SimplePng below.
  const char* rows[] = {
      "#..........#", "##........##", "############", "############", "##E######E##",
      "############", "#####NN#####", "############", ".##########.", "..########..",
  };
  Bytes rgba;
  for (const char* row : rows) {
    for (const char* p = row; *p != '\0'; ++p) {
      // # is fur, E an eye, N the nose; a character of any other kind is clear ground.
      const std::uint8_t* c = *p == '#' ? kFur : *p == 'E' ? kEye : *p == 'N' ? kNose : kClear;
      rgba.insert(rgba.end(), c, c + 4);
    }
  }
  return test::SimplePng(12, 10, test::kPngRgba, rgba);
}

// The bundled example with a cat added by the built programs: the fish, the ball, the star
// and the ghost compile to the same bytes, and the cat shows in the set's palette.
TEST(ToolConvertInto, ACatJoinsTheExampleInTheSetsColours) {
  // Works on a copy of the examples, since the programs run here write into their folder. Files
  // ending in .cc are left behind.
  test::TempDir dir;
  const std::filesystem::path examples = std::filesystem::path(ZRK_SOURCE_DIR) / "examples";
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    if (entry.path().extension() != ".cc") std::filesystem::copy_file(entry.path(), dir.path() / entry.path().filename());
  }
  const Bytes cat = CatPng();
  dir.Write("cat.png", cat);
  test::RunOptions options;
  // The script names its images relative to itself, so the programs are started inside the copy.
  // The fixed SOURCE_DATE_EPOCH gives both compiles the same time, without which equal sets might
  // not compile to equal bytes.
  options.cwd = dir.path();
  options.env = {"SOURCE_DATE_EPOCH=0"};
  ASSERT_EQ(test::Run(ZRKMAKE_PATH, {"demo.zrc"}, options).status, 0);
  // The resource file and the script before the cat is added; both are compared with later.
  const Bytes before = dir.Read("demo.zrk");
  const Bytes script = dir.Read("demo.zrc");

  const test::RunResult into = test::Run(ZRKTOOL_PATH, {"convert", "cat.png", "--into", "demo.zrc"}, options);
  ASSERT_EQ(into.status, 0) << into.err;
  // The first seven numbers are in use, so the cat gets 8, and with the palette kept no SetPalet
  // line is printed.
  EXPECT_EQ(into.out, "FileName8=cat.pck\ndemo.zrc: 1 FileName line added; its palette kept\n");
  EXPECT_EQ(into.err, "");
  std::string want(script.begin(), script.end());
  // The text searched for is 23 characters with its line feed, so the new line goes in directly
  // after the last FileName line.
  want.insert(want.find("FileName7 = ghost2.pck\n") + 23, "FileName8 = cat.pck\n");
  const Bytes now = dir.Read("demo.zrc");
  EXPECT_EQ(std::string(now.begin(), now.end()), want);

  ASSERT_EQ(test::Run(ZRKMAKE_PATH, {"demo.zrc"}, options).status, 0);
  // The script now names the cat, but no pattern uses it, so the compiled file must not change.
  // Comparing in hex gives a readable difference on failure.
  EXPECT_EQ(test::Hex(dir.Read("demo.zrk")), test::Hex(before));
  // Shows the image in the palette of the script, so the colours seen are those the cat has within
  // the set.
  const test::RunResult shown =
      test::Run(ZRKTOOL_PATH, {"show", "cat.pck", "--palette", "demo.zrc", "-o", "cat-shown.png"}, options);
  ASSERT_EQ(shown.status, 0) << shown.err;
  // Pixel for pixel as drawn; the clear ground is colour 0, 0x002.
  const test::RgbPixels drawn = test::DecodeRgb(cat);
  const test::RgbPixels got = test::DecodeRgb(dir.Read("cat-shown.png"));
  ASSERT_EQ(got.width, 12);
  ASSERT_EQ(got.height, 10);
  std::size_t differ = 0;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool clear = drawn.At(x, y) == 0;  // no colour drawn is black
      // Colour 0 of the set is 0x002, blue digit 2, which shows as 0x000022. The cat's own colours
      // are entries of the palette and must come through exactly.
      differ += got.At(x, y) != (clear ? 0x000022u : drawn.At(x, y));
    }
  }
  EXPECT_EQ(differ, 0u);
}

// Generated sets, in LF and CR LF, with a tail zrkmake never applies: whenever a number is
// free the cat joins, the compile gives the same resource file, and the script names the cat
// on that number and everything else as before.
TEST(ToolConvertInto, GeneratedSetsCompileToTheSameBytesWithTheCatAdded) {
  // Counts the sets the cat could join, so that the test cannot pass by every set being refused.
  int joined = 0;
  for (std::uint32_t seed = 0; seed < 120; ++seed) {
    SCOPED_TRACE(seed);
    // The seed decides the whole script and its images, so the trace of a failing case is enough
    // to repeat it.
    test::GeneratedScript generated = test::GenerateScript(seed);
    MemoryFileSystem fs;
    for (auto& [name, bytes] : generated.files) fs.files[name] = bytes;
    Bytes& script = fs.files[generated.script_name];
    // Odd seeds get CR LF: a CR goes in before each line feed and nothing else changes.
    if (seed % 2 == 1) {
      Bytes crlf;
      for (std::uint8_t c : script) {
        if (c == '\n') crlf.push_back('\r');
        crlf.push_back(c);
      }
      script = crlf;
    }
    // A last line without a line feed, which names FileName1. The compile ignores it, but convert
    // must not hand that number out, as the line would take effect once something follows it.
    if (seed % 3 == 0) script.insert(script.end(), {'F', 'i', 'l', 'e', 'N', 'a', 'm', 'e', '1', '=', 'x'});
    fs.files["cat.png"] = CatPng();
    // Used before and after the cat is added. The fixed source date leaves the script as the only
    // thing that can make the two resource files differ.
    const auto compile = [&](BufferConsole& compiler) {
      DriverInput input;
      input.args = {generated.script_name};
      input.source_date_epoch = "7";
      return RunZrkmake(input, fs, compiler);
    };
    BufferConsole first;
    ASSERT_EQ(compile(first), 0) << first.out;
    // The resource file has the script's name with .zrk in place of the four characters at the
    // end.
    const Bytes before = fs.files[generated.script_name.substr(0, generated.script_name.size() - 4) + ".zrk"];
    ResourceSet old_set;
    InitResourceSet(old_set);
    BufferConsole quiet;
    // Reads the set as the compiler sees it and has to happen before convert rewrites the script.
    ASSERT_EQ(ReadScript(old_set, generated.script_name, fs, quiet), 0);

    const ToolRun r = RunIn(RunConvert, fs, {"cat.png", "--into", generated.script_name});
    int free = 0;
    // Counts the numbers that have no name in the set as it is compiled.
    for (const PatternFile& f : old_set.PatternFile) free += FileNameText(f).empty() ? 1 : 0;
    if (r.status != 0) {
      // Too few numbers is the one refusal allowed. It is not checked against `free`, because a
      // number that only a pattern or the ignored last line mentions is empty in the set and still
      // not free for convert.
      EXPECT_NE(r.err.find("too few for 1 picture"), std::string::npos) << r.err;
      continue;
    }
    ++joined;
    BufferConsole second;
    ASSERT_EQ(compile(second), 0) << second.out;
    // The new line must add nothing to the resource file, in whatever place it was put.
    EXPECT_EQ(test::Hex(fs.files[generated.script_name.substr(0, generated.script_name.size() - 4) + ".zrk"]),
              test::Hex(before));
    ResourceSet new_set;
    InitResourceSet(new_set);
    ASSERT_EQ(ReadScript(new_set, generated.script_name, fs, quiet), 0);
    // Relies on the output beginning with the FileName line, as it does when the set's palette is
    // kept: in FileName8=cat.pck the character at 8 is the number.
    const int number = std::stoi(r.out.substr(8, 1));
    // The palette in force must be the same after the change, and below each file number but the
    // cat's must still have its old name.
    EXPECT_EQ(new_set.Header.SetPalet.Entry, old_set.Header.SetPalet.Entry);
    for (int k = 0; k < kMaxPatternFiles; ++k) {
      EXPECT_EQ(FileNameText(new_set.PatternFile[k]),
                k + 1 == number ? std::string_view("cat.pck") : FileNameText(old_set.PatternFile[k]))
          << k;
    }
    // A cat that joined must have taken a number that was empty before.
    EXPECT_GT(free, 0);
  }
  // A lower bound on the sets that were really compared, out of the 120 generated.
  EXPECT_GT(joined, 20);
}

// A palette source can lead to another file: a script whose SetPalet names a MAG makes that MAG an
// input too. Each command must refuse to write over either of the two.
TEST(ToolOutputs, NoOutputReplacesAFileReadThroughAnother) {
  // A compiled resource file from the source tree, read from disk because the render case needs a
  // complete one.
  std::ifstream in(std::filesystem::path(ZRK_SOURCE_DIR) / "tests/e2e/data/demo.zrk", std::ios::binary);
  const Bytes zrk{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  struct Case {
    const char* name;
    // The four commands have the same signature, so a case can carry the one it runs.
    int (*run)(const std::vector<std::string>&, FileSystem&, Console&);
    std::vector<std::string> args;
    std::string want_err;
  } cases[] = {
      {"convert: the preview over the palette script", RunConvert,
       {"a.png", "--format", "pck", "-o", "art", "--palette", "my.zrc", "--preview", "my.zrc"},
       "zrktool convert: will not write my.zrc: it is the input my.zrc (nothing was written)\n"},
      {"convert: the preview over the palette PNG", RunConvert,
       {"a.png", "--format", "pck", "--palette", "pal.png", "--preview", "pal.png"},
       "zrktool convert: will not write pal.png: it is the input pal.png (nothing was written)\n"},
      {"convert: an image over the MAG the palette script names", RunConvert,
       {"pal.png", "--format", "mag", "--palette", "my.zrc"},
       "zrktool convert: will not write pal.mag: it is the input pal.mag (nothing was written)\n"},
      {"palette: the swatch over the script's MAG", RunPalette, {"my.zrc", "-o", "pal.mag"},
       "zrktool palette: will not write pal.mag: it is the input pal.mag (nothing was written)\n"},
      {"render: over the palette source's MAG", RunRender, {"s.zrk", "--palette", "my.zrc", "-o", "pal.mag"},
       "zrktool render: will not write pal.mag: it is the input pal.mag (nothing was written)\n"},
      {"show: over the palette source's MAG", RunShow, {"pal.mag", "--palette", "my.zrc", "-o", "my.zrc"},
       "zrktool show: will not write my.zrc: it is the input my.zrc (nothing was written)\n"},
  };
  // The convert case with pal.png names no output: the image takes its name from the picture and
  // the format, which gives pal.mag, the file that my.zrc refers to.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem fs;
    fs.files["a.png"] = Figure(R, B);
    // The link that the test is about: whoever takes a palette from my.zrc also reads pal.mag.
    fs.files["my.zrc"] = test::Bytes("SetPalet=pal.mag\n");
    fs.files["pal.mag"] = EncodeMag(test::Picture(1, 1, {0}), {}, 0);
    fs.files["pal.png"] = EncodeIndexedPng(test::Picture(1, 1, {0}), std::array<Rgb, 2>{});
    fs.files["s.zrk"] = zrk;
    // Names and contents of every file before the run. After the refusal they must be the same, so
    // the outputs of the run that were not in conflict may not be there either.
    const auto before = fs.files;
    const ToolRun r = RunIn(c.run, fs, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.want_err);
    EXPECT_EQ(fs.files, before);
  }
}

}  // namespace
}  // namespace zrk::tool

#endif  // ZRKTOOL_PATH
