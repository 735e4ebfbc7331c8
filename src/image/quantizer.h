// Colour reduction for a set of pictures that share one palette: a histogram of the set on
// the screen's 4096-colour grid, the choice of at most eight colours on it that keeps the
// perceptual (OKLab) error small, and the mapping of each picture to colour numbers, with
// or without dithering. Pixels in, colour numbers and palette out; no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/indexed_image.h"

namespace zrk {

// The screen's colours: 4 bits each of G, R and B, as the 0x0GRB word of a palette entry.
inline constexpr int kGridColours = 4096;
// The colour numbers a pattern block carries: 0..7.
inline constexpr int kBlockColours = 8;

// The grid colour nearest to an 8-bit colour: each component v becomes round(v / 17).
std::uint16_t SnapToGrid(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// A picture as 8-bit R, G, B, A samples, rows top first. Pixels with alpha 0 are
// transparent; any other alpha counts as opaque.
struct RgbaView {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;  // width * height * 4 bytes
};

// How often each grid colour occurs in a set of pictures.
struct ColourHistogram {
  std::array<std::uint64_t, kGridColours> pixels{};  // opaque pixels of each grid colour
  std::array<std::uint64_t, kGridColours> border{};  // of them, those on a picture's edge
  // The position of each colour's first pixel in the set (pictures in order, rows top first,
  // left to right); kNever for a colour that does not occur.
  std::array<std::uint64_t, kGridColours> first{};
  std::uint64_t transparent = 0;
  std::uint64_t transparent_border = 0;
  std::uint64_t transparent_first = kNever;
  std::uint64_t seen = 0;  // pixels counted so far

  static constexpr std::uint64_t kNever = ~std::uint64_t{0};
  ColourHistogram() { first.fill(kNever); }
};

// Counts the pixels of `picture` into `histogram`, after the pixels counted before.
void AddToHistogram(const RgbaView& picture, ColourHistogram& histogram);

enum class Dither { kNone, kBayer2, kBayer4, kBayer8, kFloydSteinberg };

// What the palette is made of and how pictures are mapped to it.
struct QuantizeOptions {
  int colours = kBlockColours;  // how many colour numbers to use, 1..8
  // Entries that keep the given colour; with `given`, they replace its entries.
  std::array<std::optional<std::uint16_t>, kBlockColours> keep{};
  // A palette to map to as it stands (entries 0 .. colours - 1), instead of choosing one.
  std::optional<std::array<std::uint16_t, 16>> given;
  Dither dither = Dither::kNone;
  int strength = 1000;  // Floyd-Steinberg: the share of the error passed on, in thousandths
};

// A palette chosen for a histogram, and the colour number of every grid colour.
struct SetPalette {
  std::array<std::uint16_t, 16> words{};             // entries 0 .. colours - 1 chosen, the rest `rest`
  int colours = 1;                                   // colour numbers in use: 0 .. colours - 1
  std::array<std::uint8_t, kGridColours> nearest{};  // the entry nearest to each grid colour
  bool exact = false;  // every colour of the set is an entry: nothing is merged or moved
};

// Chooses the palette for `histogram`. Without a given palette, entry 0 is the background:
// a kept entry 0, or else the most common colour on the pictures' edges (black when that is
// transparency; the colour seen first wins a tie). A set with no more colours than there are
// entries to fill keeps each colour; a larger one is reduced to the colours that minimise the
// summed OKLab error over all its pixels. Entries not kept are ordered by the first pixel in
// the set that takes them. Entries from `colours` on take the entries of `rest`. The result
// depends on nothing but the arguments.
SetPalette ChoosePalette(const ColourHistogram& histogram, const QuantizeOptions& options,
                         const std::array<std::uint16_t, 16>& rest);

// The OKLab coordinates (L, a, b) of a grid colour.
std::array<double, 3> GridOklab(std::uint16_t word);

}  // namespace zrk
