// Pictures to colour numbers. In a set that fits, each pixel takes its grid colour's entry.
// Otherwise each takes the entry nearest to its true colour in OKLab, and one whose grid
// colour is an entry is never dithered (it takes the nearest entry: its own, or in the dark,
// where one step of the grid is a large step of lightness, another nearer one). Ordered
// dithering chooses between the nearest entry and the one beyond the pixel by the threshold of
// a Bayer matrix, near the boundary between the two only; Floyd-Steinberg moves the pixel's
// 8-bit colour by the error carried from its neighbours, which stops at pixels whose grid
// colour is an entry.
#include "image/dither.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zrk {

namespace {

int Level(std::uint16_t word, int shift) { return ((word >> shift) & 15) * 17; }

// The entries a picture is mapped to, with the answers for the colours met so far.
class Mapper {
 public:
  explicit Mapper(const SetPalette& palette) : palette_(palette), cache_(kCacheSize, 0) {
    exact_.fill(-1);
    sure_.fill(kUnknown);
    for (int i = palette.colours - 1; i >= 0; --i) {
      if (!palette.active[i]) continue;
      entries_.push_back(i);
      labs_.push_back(GridOklab(palette.words[i]));
      exact_[palette.words[i] & 0xFFF] = static_cast<std::int8_t>(i);
    }
    std::reverse(entries_.begin(), entries_.end());
    std::reverse(labs_.begin(), labs_.end());
    if (entries_.empty()) entries_.push_back(0), labs_.push_back(GridOklab(palette.words[0]));
  }

  // The entry whose colour is that of (r, g, b) within the grid step, or -1.
  int Exact(int r, int g, int b) const { return exact_[SnapToGrid(Clamp(r), Clamp(g), Clamp(b))]; }

  // The entry nearest to (r, g, b) in OKLab; the lowest number wins a tie.
  std::uint8_t Nearest(int r, int g, int b) {
    std::int8_t& sure = sure_[SnapToGrid(Clamp(r), Clamp(g), Clamp(b))];
    if (sure == kUnknown) sure = Sure(SnapToGrid(Clamp(r), Clamp(g), Clamp(b)));
    if (sure >= 0) return static_cast<std::uint8_t>(sure);
    const std::uint32_t key = (std::uint32_t{Clamp(r)} << 16) | (std::uint32_t{Clamp(g)} << 8) | Clamp(b);
    std::uint32_t& slot = cache_[(key * 2654435761u) >> (32 - kCacheBits)];
    if (slot != 0 && (slot >> 4) == key + 1) return static_cast<std::uint8_t>(slot & 0xF);
    const std::array<double, 3> lab = Oklab(Clamp(r), Clamp(g), Clamp(b));
    double best = std::numeric_limits<double>::infinity();
    std::uint8_t who = 0;
    for (std::size_t k = 0; k < entries_.size(); ++k) {
      const double d0 = lab[0] - labs_[k][0], d1 = lab[1] - labs_[k][1], d2 = lab[2] - labs_[k][2];
      const double d = d0 * d0 + d1 * d1 + d2 * d2;
      if (d < best) {
        best = d;
        who = static_cast<std::uint8_t>(entries_[k]);
      }
    }
    slot = ((key + 1) << 4) | who;
    return who;
  }

  // The colour number of a pixel of a set that fits: its grid colour's entry.
  std::uint8_t Plain(int r, int g, int b) {
    const int exact = Exact(r, g, b);
    return exact >= 0 ? static_cast<std::uint8_t>(exact) : Nearest(r, g, b);
  }

  const std::vector<int>& entries() const { return entries_; }
  const SetPalette& palette() const { return palette_; }

 private:
  static constexpr std::int8_t kUnknown = -2;

  // The entry nearest to every colour that snaps to grid colour `word`, or -1 when they do
  // not all take one: the grid colour's nearest entry, when the plane halfway between it and
  // each other entry lies farther from the grid colour than any of those colours can.
  std::int8_t Sure(std::uint16_t word) const {
    const std::array<double, 3> at = GridOklab(word);
    const auto distance2 = [](const std::array<double, 3>& x, const std::array<double, 3>& y) {
      const double d0 = x[0] - y[0], d1 = x[1] - y[1], d2 = x[2] - y[2];
      return d0 * d0 + d1 * d1 + d2 * d2;
    };
    std::size_t first = 0;
    for (std::size_t k = 1; k < entries_.size(); ++k) {
      if (distance2(at, labs_[k]) < distance2(at, labs_[first])) first = k;
    }
    const double reach = GridReach(word);
    for (std::size_t k = 0; k < entries_.size(); ++k) {
      if (k == first) continue;
      const double apart = std::sqrt(distance2(labs_[k], labs_[first]));
      if (!(distance2(at, labs_[k]) - distance2(at, labs_[first]) > 2 * reach * apart)) return -1;
    }
    return static_cast<std::int8_t>(entries_[first]);
  }

  static constexpr int kCacheBits = 16;
  static constexpr std::size_t kCacheSize = std::size_t{1} << kCacheBits;
  static std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

  const SetPalette& palette_;
  std::vector<int> entries_;
  std::vector<std::array<double, 3>> labs_;
  std::array<std::int8_t, kGridColours> exact_{};
  // Per grid colour: Sure(), or kUnknown before it is first needed.
  std::array<std::int8_t, kGridColours> sure_{};
  // Colour + 1 in the high 28 bits (0: empty), its entry (0 to 15) in the low 4.
  std::vector<std::uint32_t> cache_;
};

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
// in use to the nearest other one.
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

// Half the width, in OKLab, of the band about the boundary between two entries in which
// ordered dithering mixes them.
constexpr double kBand = 0.02;

// Ordered dithering: a pixel lies between its nearest entry A and the entry B for which the
// segment A-B passes nearest to it (in OKLab), at the fraction f of the way from A to B. Only
// the band of half-width kBand about the middle of the segment is mixed: across it the share
// of B rises from 0 to 1 (f' = 1/2 + (f - 1/2) x length / (2 kBand), where the segment is
// longer than the band), and the pixel takes B where the matrix's threshold, (t + 1/2) /
// cells, lies below f'. So a shade near an entry shows that entry, as it would undithered,
// and only the shades about the boundary, where the nearest entry is worst, are mixed, half
// and half at the boundary itself. (Entries closer than the band would be mixed in the
// proportion f, the flat area's mean kept; but a colour between two entries of the grid that
// close lies within the grid step of one of them and is never dithered.)
void MapOrdered(const RgbaView& picture, Mapper& mapper, int n, IndexedImage& out) {
  const std::vector<int> matrix = BayerMatrix(n);
  const int cells = n * n;
  const SetPalette& palette = mapper.palette();
  const std::uint8_t* p = picture.rgba.data();
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x, p += 4) {
      if (p[3] == 0) continue;
      const std::size_t at = static_cast<std::size_t>(y) * picture.width + x;
      if (mapper.Exact(p[0], p[1], p[2]) >= 0) {
        out.pixels[at] = mapper.Nearest(p[0], p[1], p[2]);
        continue;
      }
      const std::uint8_t a = mapper.Nearest(p[0], p[1], p[2]);
      const std::array<double, 3> from = GridOklab(palette.words[a]);
      const std::array<double, 3> lab = Oklab(p[0], p[1], p[2]);
      const double to_pixel[3] = {lab[0] - from[0], lab[1] - from[1], lab[2] - from[2]};
      double best_miss = std::numeric_limits<double>::infinity();
      double best_f = 0;
      double best_length = 0;
      int b = -1;
      for (int e : mapper.entries()) {
        if (e == a) continue;
        const std::array<double, 3> to = GridOklab(palette.words[e]);
        const double dir[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
        const double length2 = dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2];
        const double along = to_pixel[0] * dir[0] + to_pixel[1] * dir[1] + to_pixel[2] * dir[2];
        if (length2 == 0 || along <= 0) continue;
        const double f = std::min(along / length2, 1.0);
        double miss = 0;
        for (int c = 0; c < 3; ++c) {
          const double d = to_pixel[c] - f * dir[c];
          miss += d * d;
        }
        if (miss < best_miss) {
          best_miss = miss;
          best_f = f;
          best_length = std::sqrt(length2);
          b = e;
        }
      }
      if (b >= 0) best_f = std::clamp(0.5 + (best_f - 0.5) * std::max(1.0, best_length / (2 * kBand)), 0.0, 1.0);
      const int t = matrix[static_cast<std::size_t>((y % n) * n + x % n)];
      out.pixels[at] = b >= 0 && (2 * t + 1) < 2 * cells * best_f ? static_cast<std::uint8_t>(b) : a;
    }
  }
}

// Floyd-Steinberg in serpentine order (even rows left to right, odd rows back), the error
// kept in sixteenths of an 8-bit step and passed on as 7, 3, 5 and 1 sixteenths.
void MapDiffused(const RgbaView& picture, Mapper& mapper, int strength, IndexedImage& out) {
  const SetPalette& palette = mapper.palette();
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
      // A pixel whose colour is an entry shows its nearest entry as it is: the error stops
      // here too, so that no area of an exact colour is speckled or haloed.
      if (mapper.Exact(p[0], p[1], p[2]) >= 0) {
        out.pixels[at] = mapper.Nearest(p[0], p[1], p[2]);
        continue;
      }
      int value[3];
      for (int c = 0; c < 3; ++c) {
        value[c] = std::clamp(p[c] * 16 + here[static_cast<std::size_t>(3 * (x + 1) + c)], 0, 255 * 16);
      }
      const std::uint8_t colour =
          mapper.Nearest((value[0] + 8) / 16, (value[1] + 8) / 16, (value[2] + 8) / 16);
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
  Mapper mapper(palette);
  switch (dither) {
    case Dither::kBayer2:
      MapOrdered(picture, mapper, 2, out);
      return out;
    case Dither::kBayer4:
      MapOrdered(picture, mapper, 4, out);
      return out;
    case Dither::kBayer8:
      MapOrdered(picture, mapper, 8, out);
      return out;
    case Dither::kFloydSteinberg:
      MapDiffused(picture, mapper, std::clamp(options.strength, 0, 1000), out);
      return out;
    case Dither::kNone:
      break;
  }
  const std::uint8_t* p = picture.rgba.data();
  for (std::size_t i = 0; i < out.pixels.size(); ++i, p += 4) {
    if (p[3] == 0) continue;
    out.pixels[i] = palette.exact ? mapper.Plain(p[0], p[1], p[2]) : mapper.Nearest(p[0], p[1], p[2]);
  }
  return out;
}

}  // namespace zrk
