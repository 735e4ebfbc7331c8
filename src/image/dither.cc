// Pictures to colour numbers. Every pixel is looked up on the grid (4096 entries of the
// nearest colour number); dithering first moves the pixel's 8-bit colour, by the threshold of
// a Bayer matrix or by the error carried from its neighbours, in whole numbers only.
#include "image/dither.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zrk {

namespace {

int Level(std::uint16_t word, int shift) { return ((word >> shift) & 15) * 17; }

// The colour number for an 8-bit colour given as R, G, B.
std::uint8_t Lookup(const SetPalette& palette, int r, int g, int b) {
  const auto c = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
  return palette.nearest[SnapToGrid(c(r), c(g), c(b))];
}

// The threshold matrix of side n (2, 4 or 8): the values 0 .. n * n - 1, each cell of the
// next size 4 * cell + the cell of the 2 x 2 matrix it lies in.
std::vector<int> BayerMatrix(int n) {
  std::vector<int> m = {0};
  for (int side = 1; side < n; side *= 2) {
    std::vector<int> next(static_cast<std::size_t>(4 * side * side));
    static constexpr int kBase[2][2] = {{0, 2}, {3, 1}};
    for (int y = 0; y < 2 * side; ++y) {
      for (int x = 0; x < 2 * side; ++x) {
        next[static_cast<std::size_t>(y * 2 * side + x)] =
            4 * m[static_cast<std::size_t>((y % side) * side + x % side)] + kBase[y / side][x / side];
      }
    }
    m = std::move(next);
  }
  return m;
}

// How far apart the palette's colours lie: the mean distance, in 8-bit RGB, from each entry
// in use to the nearest other one. Ordered dithering spreads its thresholds over that range.
int Spread(const SetPalette& palette) {
  std::vector<std::uint16_t> used;
  for (int w = 0; w < kGridColours; ++w) {
    const std::uint16_t word = palette.words[palette.nearest[w]];
    if (std::find(used.begin(), used.end(), word) == used.end()) used.push_back(word);
  }
  if (used.size() < 2) return 0;
  long long total = 0;
  for (std::uint16_t a : used) {
    long long best = std::numeric_limits<long long>::max();
    for (std::uint16_t b : used) {
      if (a == b) continue;
      long long d = 0;
      for (int shift : {0, 4, 8}) {
        const long long v = Level(a, shift) - Level(b, shift);
        d += v * v;
      }
      best = std::min(best, d);
    }
    // The square root of a whole number is exact to the last bit on every system.
    total += static_cast<long long>(std::sqrt(static_cast<double>(best)));
  }
  return static_cast<int>(total / static_cast<long long>(used.size()));
}

void MapOrdered(const RgbaView& picture, const SetPalette& palette, int n, IndexedImage& out) {
  const std::vector<int> matrix = BayerMatrix(n);
  const int spread = Spread(palette);
  const int cells = n * n;
  const std::uint8_t* p = picture.rgba.data();
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x, p += 4) {
      if (p[3] == 0) continue;
      const int t = matrix[static_cast<std::size_t>((y % n) * n + x % n)];
      // The threshold lies evenly in -spread / 2 .. spread / 2.
      const int offset = (2 * t + 1 - cells) * spread / (2 * cells);
      out.pixels[static_cast<std::size_t>(y) * picture.width + x] =
          Lookup(palette, p[0] + offset, p[1] + offset, p[2] + offset);
    }
  }
}

// Floyd-Steinberg in serpentine order (even rows left to right, odd rows back), the error
// kept in sixteenths of an 8-bit step and passed on as 7, 3, 5 and 1 sixteenths.
void MapDiffused(const RgbaView& picture, const SetPalette& palette, int strength, IndexedImage& out) {
  const int w = picture.width;
  // An error larger than 3/8 of the distance between neighbouring colours is an edge or a
  // colour the palette lacks, not a shade between two entries: passing all of it on only
  // smears it into the next pixels.
  const int limit = std::max(Spread(palette), 1) * 6;
  // Two rows of error with a cell of margin on each side, three channels per cell.
  std::vector<int> here(static_cast<std::size_t>(3 * (w + 2)));
  std::vector<int> below(here.size());
  for (int y = 0; y < picture.height; ++y) {
    const bool forward = y % 2 == 0;
    std::fill(below.begin(), below.end(), 0);
    for (int i = 0; i < w; ++i) {
      const int x = forward ? i : w - 1 - i;
      const int step = forward ? 1 : -1;
      const std::size_t at = static_cast<std::size_t>(y) * w + x;
      const std::uint8_t* p = picture.rgba.data() + 4 * at;
      if (p[3] == 0) continue;  // colour 0, and the error stops here
      int value[3];
      for (int c = 0; c < 3; ++c) {
        value[c] = std::clamp(p[c] * 16 + here[static_cast<std::size_t>(3 * (x + 1) + c)], 0, 255 * 16);
      }
      const std::uint8_t colour =
          Lookup(palette, (value[0] + 8) / 16, (value[1] + 8) / 16, (value[2] + 8) / 16);
      out.pixels[at] = colour;
      const std::uint16_t word = palette.words[colour];
      const int shown[3] = {Level(word, 4) * 16, Level(word, 8) * 16, Level(word, 0) * 16};
      for (int c = 0; c < 3; ++c) {
        const int error = std::clamp(value[c] - shown[c], -limit, limit) * strength / 1000;
        const int ahead = error * 7 / 16;
        const int behind = error * 3 / 16;
        const int under = error * 5 / 16;
        const int last = error - ahead - behind - under;
        here[static_cast<std::size_t>(3 * (x + 1 + step) + c)] += ahead;
        below[static_cast<std::size_t>(3 * (x + 1 - step) + c)] += behind;
        below[static_cast<std::size_t>(3 * (x + 1) + c)] += under;
        below[static_cast<std::size_t>(3 * (x + 1 + step) + c)] += last;
      }
    }
    std::swap(here, below);
  }
}

}  // namespace

IndexedImage MapPicture(const RgbaView& picture, const SetPalette& palette, const QuantizeOptions& options) {
  IndexedImage out;
  out.width = std::max(picture.width, 0);
  out.height = std::max(picture.height, 0);
  out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  const Dither dither = palette.exact ? Dither::kNone : options.dither;
  switch (dither) {
    case Dither::kBayer2:
      MapOrdered(picture, palette, 2, out);
      return out;
    case Dither::kBayer4:
      MapOrdered(picture, palette, 4, out);
      return out;
    case Dither::kBayer8:
      MapOrdered(picture, palette, 8, out);
      return out;
    case Dither::kFloydSteinberg:
      MapDiffused(picture, palette, std::clamp(options.strength, 0, 1000), out);
      return out;
    case Dither::kNone:
      break;
  }
  const std::uint8_t* p = picture.rgba.data();
  for (std::size_t i = 0; i < out.pixels.size(); ++i, p += 4) {
    if (p[3] != 0) out.pixels[i] = palette.nearest[SnapToGrid(p[0], p[1], p[2])];
  }
  return out;
}

}  // namespace zrk
