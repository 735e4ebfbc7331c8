// Fuzz target: the quantiser and the ditherers. The input gives the options (colour count,
// kept entries, a given palette, the dither and its strength), then a histogram as records
// of grid colour, pixel count and edge count, then a picture of R, G, B, A bytes. Whatever
// they are, the palette stays on the grid, kept and given entries stay as given, and every
// pixel of the picture gets a colour number below the palette's count, transparent ones 0.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/resource_set.h"
#include "fuzz_support.h"
#include "image/dither.h"
#include "image/quantizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zrk::fuzz::Require;
  constexpr std::size_t kHead = 8;
  if (size < kHead) return 0;
  zrk::QuantizeOptions options;
  options.colours = 1 + data[0] % 8;
  for (int i = 0; i < zrk::kBlockColours; ++i) {
    if ((data[1] >> i) & 1) options.keep[i] = static_cast<std::uint16_t>((data[2] * 37 + i * 911) & 0xFFF);
  }
  std::array<std::uint16_t, 16> rest = zrk::kDefaultPalette.Entry;
  if (data[3] & 1) {
    std::array<std::uint16_t, 16> given{};
    for (int i = 0; i < 16; ++i)
      given[i] = static_cast<std::uint16_t>((data[3] * 131 + data[4] * i * 17) & 0xFFFF);
    options.given = given;
    rest = given;
  }
  options.dither = static_cast<zrk::Dither>(data[5] % 5);
  options.strength = data[6] * 4;
  const std::size_t records = data[7];

  // The histogram: records of 5 bytes, then the picture.
  zrk::ColourHistogram h;
  std::size_t at = kHead;
  for (std::size_t r = 0; r < records && at + 5 <= size; ++r, at += 5) {
    const std::uint16_t word = static_cast<std::uint16_t>(((data[at] << 8) | data[at + 1]) & 0xFFF);
    if (word == 0xFFF && data[at] == 0xFF) {
      h.transparent += data[at + 2];
      h.transparent_border += data[at + 3];
      h.transparent_first = std::min<std::uint64_t>(h.transparent_first, data[at + 4]);
      continue;
    }
    const std::uint64_t count = static_cast<std::uint64_t>(data[at + 2]) << (data[at + 4] % 24);
    h.pixels[word] += count;
    // The pixels' true colours: the grid colour itself, each channel v as 17 x v.
    for (int c = 0; c < 3; ++c) h.sums[word][c] += count * 17 * ((word >> (c == 0 ? 4 : c == 1 ? 8 : 0)) & 15);
    h.border[word] += data[at + 3];
    h.first[word] = std::min<std::uint64_t>(h.first[word], data[at + 4]);
  }
  const zrk::SetPalette palette = zrk::ChoosePalette(h, options, rest);
  Require(palette.colours >= 1 && palette.colours <= options.colours, "1..colours numbers in use");
  for (std::uint16_t w : palette.words) Require(w <= 0xFFF, "the palette lies on the grid");
  for (int i = 0; i < palette.colours; ++i) {
    if (options.keep[i])
      Require(palette.words[i] == (*options.keep[i] & 0xFFF), "a kept entry stays");
    else if (options.given)
      Require(palette.words[i] == ((*options.given)[i] & 0xFFF), "a given entry stays");
  }
  bool all_entries = true;
  for (int w = 0; w < zrk::kGridColours; ++w) {
    Require(palette.nearest[w] < palette.colours, "every grid colour has a number in use");
    if (h.pixels[w] > 0 && palette.words[palette.nearest[w]] != w) all_entries = false;
  }
  Require(palette.exact == all_entries, "exact exactly when every colour is an entry");

  // The picture: a width byte, then R, G, B, A per pixel, whole rows only.
  if (at >= size) return 0;
  const int width = 1 + data[at++] % 64;
  const std::size_t rows = (size - at) / (4 * static_cast<std::size_t>(width));
  if (rows == 0) return 0;
  const zrk::RgbaView picture{width, static_cast<int>(rows), {data + at, rows * width * 4}};
  const zrk::IndexedImage image = zrk::MapPicture(picture, palette, options);
  Require(image.width == width && image.height == static_cast<int>(rows), "the picture's size");
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    Require(image.pixels[i] < palette.colours, "every index below the colour count");
    if (picture.rgba[4 * i + 3] == 0) Require(image.pixels[i] == 0, "transparent pixels are colour 0");
  }
  return 0;
}
