// Colour reduction for a set of pictures that share one palette: a histogram of the set on
// the screen's 4096-colour grid that keeps the true mean colour of each cell, the choice of
// at most eight colours that keeps the perceptual (OKLab) error small, weighted by what an
// eye picks out, with only the chosen colours put on the grid, and the mapping of each
// picture to colour numbers by its true colours, with or without dithering. Pixels in,
// colour numbers and palette out; no I/O.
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
// transparent; any other alpha counts as opaque (CutAlpha and LayOverBackground decide the
// partly transparent ones first).
struct RgbaView {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;  // width * height * 4 bytes
};

// How often each grid colour occurs in a set of pictures.
struct ColourHistogram {
  std::array<std::uint64_t, kGridColours> pixels{};  // opaque pixels of each grid colour
  // The sums of their 8-bit R, G and B, for their true mean colour (on the heap: the
  // histogram is a local of its callers).
  std::vector<std::array<std::uint64_t, 3>> sums = std::vector<std::array<std::uint64_t, 3>>(kGridColours);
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

// The alpha at and above which a pixel is opaque for `threshold_percent` (0..100): alpha
// * 100 >= threshold * 255, and never below 1, so that alpha 0 stays transparent.
int OpaqueAlpha(int threshold_percent);

// Decides the partly transparent pixels of `rgba` (R, G, B, A): alpha below `opaque_alpha`
// becomes 0 (transparent); the others keep theirs for LayOverBackground. Returns how many
// pixels had an alpha of 1..254.
std::uint64_t CutAlpha(std::span<std::uint8_t> rgba, int opaque_alpha);

// Lays every pixel of `rgba` with an alpha of 1..254 over `background` (a 0x0GRB word) by
// its alpha, in the pictures' own sRGB values, and makes it opaque (alpha 255).
void LayOverBackground(std::span<std::uint8_t> rgba, std::uint16_t background);

// The background colour of a set: the most common colour on the pictures' edges (every
// side, the bottom row included), the one seen first on a tie; black when transparency is
// more common on the edges than any colour.
std::uint16_t BackgroundColour(const ColourHistogram& histogram);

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
  // The alpha, in percent of full, from which a partly transparent pixel is opaque.
  int alpha_threshold = 50;
};

// A palette chosen for a histogram, and the colour number of every grid colour.
struct SetPalette {
  std::array<std::uint16_t, 16> words{};             // entries 0 .. colours - 1 chosen, the rest `rest`
  int colours = 1;                                   // colour numbers in use: 0 .. colours - 1
  std::array<std::uint8_t, kGridColours> nearest{};  // the entry nearest to each grid colour
  std::array<bool, 16> active{};                     // the entries that pictures are mapped to
  bool exact = false;  // every colour of the set is an entry: nothing is merged or moved
};

// Chooses the palette for `histogram`. Without a given palette, entry 0 is the background:
// a kept entry 0, or else BackgroundColour. A set with no more colours than there are
// entries to fill keeps each colour; a larger one is reduced by weighted k-means in OKLab
// over the true mean colours of its grid cells, each cell weighted by its importance (see
// CellImportance), and each centre is then put on the grid colour nearest to it (a grey one
// for a neutral centre, so that merged greys stay grey). Entries not kept are ordered by the
// first pixel in the set that takes them. Entries from `colours` on take the entries of
// `rest`. The result depends on nothing but the arguments.
SetPalette ChoosePalette(const ColourHistogram& histogram, const QuantizeOptions& options,
                         const std::array<std::uint16_t, 16>& rest);

// The OKLab coordinates (L, a, b) of a grid colour.
std::array<double, 3> GridOklab(std::uint16_t word);

// No 8-bit colour that snaps to grid colour `word` lies farther from it in OKLab than this.
double GridReach(std::uint16_t word);

// The OKLab coordinates of an 8-bit sRGB colour (components 0..255, not rounded).
std::array<double, 3> Oklab(double r, double g, double b);

// The weight of a grid cell of `pixels` pixels whose mean colour is `lab` in the reduction:
// what the eye picks out is not only the largest areas. The count is compressed to its 3/4
// power, so that a small region keeps more of a say beside a large one, and saturated
// colours count up to three times as much as greys (1 + 7 x chroma, chroma 0..0.32).
double CellImportance(std::uint64_t pixels, const std::array<double, 3>& lab);

}  // namespace zrk
