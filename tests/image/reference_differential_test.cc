// The IG, PCK and MAG converters against the plain reference decoders of the test support:
// both get the same file and block size and must give the same block, or both refuse. Run
// over the fuzz seeds, the example's images, the real MAG files, files of the project's
// encoders with truncated and byte-flipped variants, and hand-made hostile headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_io.h"
#include "image/ig_image.h"
#include "image/mag_encoder.h"
#include "image/pck_image.h"
#include "support/fixtures.h"
#include "support/production_blocks.h"
#include "support/reference_decoders.h"
#include "support/test_support.h"

namespace zrk {
namespace {

using reference::ImageFormat;

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<ImageFormat> FormatOf(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".i_g") return ImageFormat::kIg;
  if (ext == ".pck") return ImageFormat::kPck;
  if (ext == ".mag") return ImageFormat::kMag;
  return std::nullopt;
}

// Where the converter and the reference part: empty when they agree.
std::string Difference(ImageFormat format, const std::vector<std::uint8_t>& file, int width, int height) {
  const test::ProducedBlock got = test::ProductionBlock(format, file, width, height);
  const std::optional<std::vector<std::uint8_t>> want = reference::Block(format, file, width, height);
  const std::string size = " at " + std::to_string(width) + " x " + std::to_string(height);
  if (!want) {
    if (got.status != -1 || !got.appended.empty())
      return "converter accepted a file the reference refuses" + size;
    return "";
  }
  if (got.status != 0) return "converter refused a file the reference converts" + size;
  if (got.appended.size() != want->size()) {
    return "converter appended " + std::to_string(got.appended.size()) + " bytes, the block has " +
           std::to_string(want->size()) + size;
  }
  const auto [w, g] = std::mismatch(want->begin(), want->end(), got.appended.begin());
  if (w == want->end()) return "";
  const long at = w - want->begin();
  const int row_bytes = (width + 7) / 8;
  return "block byte " + std::to_string(at) + " (plane " + std::to_string(at / (row_bytes * height)) +
         ", row " + std::to_string(at / row_bytes % height) + ", byte " + std::to_string(at % row_bytes) +
         ")" + size + ": reference " + test::Hex(std::span(&*w, 1)) + ", converter " +
         test::Hex(std::span(&*g, 1));
}

// Block sizes tried on every whole file: small, odd, byte-aligned and the largest.
constexpr std::array<std::array<int, 2>, 6> kSizes = {
    {{255, 255}, {1, 1}, {8, 8}, {13, 37}, {64, 200}, {0, 9}}};

// Every file of a folder, with its format from the folder's name or its extension.
void CheckFolder(const std::filesystem::path& dir, std::optional<ImageFormat> format,
                 bool sizes_in_first_bytes) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::optional<ImageFormat> f = format ? format : FormatOf(entry.path());
    if (!f || !entry.is_regular_file()) continue;
    ++files;
    SCOPED_TRACE(entry.path().string());
    std::vector<std::uint8_t> bytes = ReadFile(entry.path());
    if (sizes_in_first_bytes && bytes.size() >= 2) {
      // A fuzz seed: block width and height, then the file.
      const int width = bytes[0];
      const int height = bytes[1];
      bytes.erase(bytes.begin(), bytes.begin() + 2);
      EXPECT_EQ(Difference(*f, bytes, width, height), "");
    }
    for (const auto& [w, h] : kSizes) EXPECT_EQ(Difference(*f, bytes, w, h), "");
  }
  EXPECT_GT(files, 0) << "no image in " << dir;
}

TEST(ReferenceDifferential, FuzzSeedCorpora) {
  const std::filesystem::path corpus = ZRK_SOURCE_DIR "/fuzz/corpus";
  for (const auto& [dir, format] : {std::pair{"ig", ImageFormat::kIg}, std::pair{"pck", ImageFormat::kPck},
                                    std::pair{"mag", ImageFormat::kMag}}) {
    SCOPED_TRACE(dir);
    CheckFolder(corpus / dir, format, true);
  }
}

TEST(ReferenceDifferential, ExampleImages) { CheckFolder(ZRK_SOURCE_DIR "/examples", std::nullopt, false); }

TEST(ReferenceDifferential, RealMagFiles) {
  const std::filesystem::path dir = ZRK_SHARED_DIR "/real-mag";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no " << dir.string() << " beside the clone";
  CheckFolder(dir, std::nullopt, false);
}

// A small seeded generator for sizes, cuts and flips.
class Draws {
 public:
  explicit Draws(std::uint32_t seed) : state_(seed * 2246822519u + 7) {}
  int Below(int n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<int>(state_ % static_cast<std::uint32_t>(n));
  }

 private:
  std::uint32_t state_;
};

// Files of the project's encoders at assorted sizes (and MAG left edges), each converted at
// random block sizes whole, cut short at random lengths and with random bytes changed.
TEST(ReferenceDifferential, EncodedFilesWholeCutAndFlipped) {
  std::array<Rgb, 16> palette{};
  const std::array<std::array<int, 2>, 9> image_sizes = {
      {{1, 1}, {3, 17}, {8, 8}, {13, 7}, {20, 10}, {37, 5}, {64, 3}, {250, 40}, {255, 255}}};
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    Draws draw(seed);
    for (const auto& [iw, ih] : image_sizes) {
      const IndexedImage image = test::RandomImage(iw, ih, seed * 100 + static_cast<std::uint32_t>(iw));
      const int x1 = draw.Below(640 - iw + 1);
      const std::array<std::pair<ImageFormat, std::vector<std::uint8_t>>, 3> files = {
          {{ImageFormat::kIg, EncodeIg(image)},
           {ImageFormat::kPck, EncodePck(image)},
           {ImageFormat::kMag, EncodeMag(image, palette, x1, draw.Below(50))}}};
      for (const auto& [format, file] : files) {
        SCOPED_TRACE(std::to_string(iw) + " x " + std::to_string(ih) + " seed " + std::to_string(seed) +
                     " format " + std::to_string(static_cast<int>(format)) + " x1 " + std::to_string(x1));
        ASSERT_FALSE(file.empty());
        auto size = [&] { return draw.Below(256); };
        EXPECT_EQ(Difference(format, file, iw, ih), "");
        EXPECT_EQ(Difference(format, file, size(), size()), "");
        for (int cut = 0; cut < 4; ++cut) {
          const std::size_t length = static_cast<std::size_t>(draw.Below(static_cast<int>(file.size())));
          SCOPED_TRACE("cut to " + std::to_string(length));
          const std::vector<std::uint8_t> cut_file(file.begin(), file.begin() + static_cast<long>(length));
          EXPECT_EQ(Difference(format, cut_file, size(), size()), "");
        }
        for (int flip = 0; flip < 6; ++flip) {
          std::vector<std::uint8_t> changed = file;
          // Half the changes hit the first 200 bytes, where the headers lie.
          const int span = flip % 2 == 0 ? std::min<int>(200, static_cast<int>(file.size()))
                                         : static_cast<int>(file.size());
          const int at = draw.Below(span);
          changed[static_cast<std::size_t>(at)] ^= static_cast<std::uint8_t>(1 + draw.Below(255));
          SCOPED_TRACE("byte " + std::to_string(at) + " changed");
          EXPECT_EQ(Difference(format, changed, size(), size()), "");
        }
      }
    }
  }
}

// Appends `from` to `to` (a copy loop: GCC 12 misjudges the bounds of an inlined insert).
void Append(std::vector<std::uint8_t>& to, std::span<const std::uint8_t> from) {
  for (std::uint8_t b : from) to.push_back(b);
}

// A MAG file made by hand: comment, header with the given edges and stream offsets (from the
// header), zero palette, then `body`.
std::vector<std::uint8_t> HandMag(int x1, int y1, int x2, int y2, std::uint32_t a, std::uint32_t b,
                                  std::uint32_t p, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> f = {'M', 'A', 'K', 'I', '0', '2', ' ', ' ', 'c', 0x1A};
  std::uint8_t h[80] = {};
  PutU16Le(h + 4, static_cast<std::uint16_t>(x1));
  PutU16Le(h + 6, static_cast<std::uint16_t>(y1));
  PutU16Le(h + 8, static_cast<std::uint16_t>(x2));
  PutU16Le(h + 10, static_cast<std::uint16_t>(y2));
  PutU32Le(h + 12, a);
  PutU32Le(h + 16, b);
  PutU32Le(h + 24, p);
  Append(f, h);
  Append(f, body);
  return f;
}

// A MAG file whose comment ends with its 0x1A at `at`, then a header of a 61 x 30 image with
// its streams spread over `body`.
std::vector<std::uint8_t> MarkAt(std::size_t at, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> f = HandMag(3, 0, 63, 29, 0, 500, 1000, body);
  std::vector<std::uint8_t> comment(at - 9, 'c');
  f.insert(f.begin() + 9, comment.begin(), comment.end());
  return f;
}

// Bytes 0..n-1 of a fixed mixed pattern, for stream data.
std::vector<std::uint8_t> Mixed(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 73 + (i >> 3) * 29 + 0x35);
  return v;
}

// The reference itself on small files worked out by hand from the formats, so that a
// misreading it shared with the converters would still show.
TEST(ReferenceDecoders, HandWorkedBlocks) {
  auto pck = [](std::vector<std::uint8_t> body) {
    std::vector<std::uint8_t> f = {20, 0, 2, 0};
    Append(f, body);
    return f;
  };
  auto counting = [](std::uint8_t from, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(from + i);
    return v;
  };
  auto ig = [&](const char* fields) {
    std::vector<std::uint8_t> f = {0xFD, 'B', 'R', 'G', ' ', ' ', ' ', ' '};
    Append(f, std::span(reinterpret_cast<const std::uint8_t*>(fields), 8));
    Append(f, counting(1, 12));
    return f;
  };
  // One line, flag A 0x00 (every flag stays 0: literal units), pixels behind it.
  auto literal_mag = [](int x1, int x2, const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> body = {0x00};
    Append(body, pixels);
    return HandMag(x1, 0, x2, 0, 80, 81, 81, body);
  };
  struct Case {
    const char* name;
    ImageFormat format;
    std::vector<std::uint8_t> file;
    int width, height;
    const char* want;  // planes B, R, G
  };
  const std::vector<Case> cases = {
      {"mag literal pixels 1 2 3 4 in the left unit", ImageFormat::kMag,
       literal_mag(0, 7, {0x12, 0x34, 0, 0}), 8, 1, "A0 60 10"},
      {"mag right unit copies the left (flag 1)", ImageFormat::kMag,
       HandMag(0, 0, 7, 0, 80, 81, 82, {0x80, 0x01, 0x12, 0x34}), 8, 1, "AA 66 11"},
      {"mag x1 4 x2 13: shift 4, mask C0", ImageFormat::kMag,
       literal_mag(4, 13, {0x01, 0x23, 0x45, 0x67, 0x01, 0x23, 0x45, 0x67}), 16, 1, "55 40 33 00 F0 C0"},
      {"mag missing pixels are colour 15", ImageFormat::kMag, HandMag(0, 0, 7, 0, 80, 81, 500, {0x00}), 8, 1,
       "FF FF FF"},
      {"pck 20 x 2 rows interleaved, mask F0", ImageFormat::kPck, pck(counting(0x10, 18)), 20, 2,
       "10 11 10 19 1A 10 13 14 10 1C 1D 10 16 17 10 1F 20 20"},
      {"pck ends in plane B: FF, then repeats", ImageFormat::kPck, pck(counting(0x10, 10)), 24, 2,
       "10 11 10 19 FF F0 F0 F0 F0 F0 F0 F0 F0 F0 F0 F0 F0 F0"},
      {"pck ends: a zero of the padding repeats", ImageFormat::kPck, pck(counting(0x10, 10)), 32, 2,
       "10 11 10 00 19 FF F0 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
      {"ig fields right-aligned", ImageFormat::kIg, ig("  16   2"), 16, 2,
       "01 02 03 04 05 06 07 08 09 0A 0B 0C"},
      {"ig fields left-aligned, block wider", ImageFormat::kIg, ig("16  2   "), 24, 2,
       "01 02 00 03 04 00 05 06 00 07 08 00 09 0A 00 0B 0C 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::vector<std::uint8_t>> block =
        reference::Block(c.format, c.file, c.width, c.height);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(test::Hex(*block), c.want);
    EXPECT_EQ(Difference(c.format, c.file, c.width, c.height), "");
  }
  std::vector<std::uint8_t> bad = ig("  16   2");
  bad[7] = '_';
  EXPECT_FALSE(reference::IgBlock(bad, 16, 2).has_value());
}

// Headers and short files at the limits of each format, where the two are most likely to part.
TEST(ReferenceDifferential, HostileHeadersAndShortFiles) {
  const std::vector<std::uint8_t> body = Mixed(3000);
  struct Case {
    const char* name;
    ImageFormat format;
    std::vector<std::uint8_t> file;
  };
  std::vector<std::uint8_t> no_mark(1100, 'x');
  std::copy_n("MAKI02  ", 8, no_mark.begin());
  Append(no_mark, body);
  std::vector<std::uint8_t> ig_newline = {0xFD, 'B', 'R',  'G', ' ', ' ', ' ', ' ',
                                          '1',  '2', '\n', ' ', ' ', ' ', '3', '\n'};
  Append(ig_newline, body);
  std::vector<std::uint8_t> ig_signs = {0xFD, 'B', 'R', 'G', ' ',  ' ', ' ', ' ',
                                        ' ',  '+', '2', '1', '\t', '-', '0', '4'};
  Append(ig_signs, body);
  std::vector<std::uint8_t> ig_bad = ig_signs;
  ig_bad[3] = 'B';
  std::vector<std::uint8_t> ig_big = {0xFD, 'B', 'R', 'G', ' ', ' ', ' ', ' ',
                                      '9',  '9', '9', '9', '9', '9', '9', '9'};
  Append(ig_big, body);
  auto pck = [&](int w, int h) {
    std::vector<std::uint8_t> f(4);
    PutU16Le(f.data(), static_cast<std::uint16_t>(w));
    PutU16Le(f.data() + 2, static_cast<std::uint16_t>(h));
    Append(f, std::span(body).first(300));
    return f;
  };
  const std::vector<Case> cases = {
      {"mag empty file", ImageFormat::kMag, {}},
      {"mag signature only", ImageFormat::kMag, {'M', 'A', 'K', 'I', '0', '2', ' ', ' '}},
      {"mag header cut", ImageFormat::kMag, {'M', 'A', 'K', 'I', 0x1A, 0, 0, 0, 0, 0, 0, 0, 10, 0}},
      {"mag no 0x1A in 1024 bytes", ImageFormat::kMag, no_mark},
      {"mag x1 > x2", ImageFormat::kMag, HandMag(100, 0, 3, 20, 0, 100, 200, body)},
      {"mag coordinates wrap", ImageFormat::kMag, HandMag(32767, -32768, -32768, 32767, 0, 100, 200, body)},
      {"mag x2 - x1 near 32767", ImageFormat::kMag, HandMag(0, 0, 32760, 3, 0, 100, 200, body)},
      {"mag span wider than the page", ImageFormat::kMag, HandMag(3, 0, 1200, 30, 0, 900, 1800, body)},
      {"mag negative x1", ImageFormat::kMag, HandMag(-13, 0, 90, 30, 0, 300, 600, body)},
      {"mag more lines than the page", ImageFormat::kMag, HandMag(0, 0, 15, 999, 0, 600, 1200, body)},
      {"mag streams past the end", ImageFormat::kMag, HandMag(5, 0, 60, 40, 2900, 2990, 2995, body)},
      // Flag A ends within line 0 while flag B and the pixels run on: every later flag byte
      // takes a flag B byte, also those right of a narrow block, whose literals still take pixels.
      {"mag flag A ends first", ImageFormat::kMag, HandMag(3, 0, 479, 60, 3076, 80, 1580, body)},
      // The header lies at 10: the 32-bit sums put flag A at 0 and flag B at 5.
      {"mag offsets wrap 32 bits", ImageFormat::kMag,
       HandMag(0, 0, 40, 40, 0xFFFFFFF6u, 0xFFFFFFFBu, 300, body)},
      {"mag 0x1A at 700", ImageFormat::kMag, MarkAt(700, body)},
      {"mag 0x1A at 1023", ImageFormat::kMag, MarkAt(1023, body)},
      {"mag 0x1A at 1024", ImageFormat::kMag, MarkAt(1024, body)},
      {"mag shared stream", ImageFormat::kMag, HandMag(7, 3, 200, 180, 0, 0, 0, body)},
      {"ig line feeds end the fields", ImageFormat::kIg, ig_newline},
      {"ig signs and tabs", ImageFormat::kIg, ig_signs},
      {"ig bad signature", ImageFormat::kIg, ig_bad},
      {"ig short signature", ImageFormat::kIg, {0xFD, 'B', 'R', 'G'}},
      {"ig fields of nines", ImageFormat::kIg, ig_big},
      {"ig header only",
       ImageFormat::kIg,
       {0xFD, 'B', 'R', 'G', ' ', ' ', ' ', ' ', ' ', ' ', '2', '0', ' ', ' ', '2', '0'}},
      {"pck empty file", ImageFormat::kPck, {}},
      {"pck three bytes", ImageFormat::kPck, {20, 0, 5}},
      {"pck width 32767", ImageFormat::kPck, pck(32767, 5)},
      {"pck width 32760", ImageFormat::kPck, pck(32760, 5)},
      {"pck negative height", ImageFormat::kPck, pck(20, -3)},
      {"pck odd width, file ends in plane B", ImageFormat::kPck, pck(77, 30)},
      {"pck zero width", ImageFormat::kPck, pck(0, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [w, h] : kSizes) EXPECT_EQ(Difference(c.format, c.file, w, h), "");
    EXPECT_EQ(Difference(c.format, c.file, 255, 1), "");
    EXPECT_EQ(Difference(c.format, c.file, 9, 255), "");
  }
}

}  // namespace
}  // namespace zrk
