// The palette of a set: the background entry, the kept entries, and the remaining entries
// chosen by weighted k-means in OKLab over the occupied grid colours, each centre then moved
// to the grid colour nearest to its mean and settled about it by the mapping error. Only +,
// -, *, / and square roots of doubles are used, so that the same histogram gives the same
// palette on every system.
#include "image/quantizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zrk {

namespace {

// A root by Newton's method from above, which falls with every step until rounding stops
// it; the library's cbrt and pow may round differently from system to system. The start is
// a power of two above the root, from the exponent alone.
double RootFromAbove(double x, int n) {
  if (x <= 0) return 0;
  int exponent = 0;
  std::frexp(x, &exponent);  // x < 2^exponent
  double y = std::ldexp(1.0, (exponent + (exponent > 0 ? n - 1 : 0)) / n);
  for (int i = 0; i < 200; ++i) {
    double power = 1;
    for (int k = 1; k < n; ++k) power *= y;
    const double next = ((n - 1) * y + x / power) / n;
    if (!(next < y)) break;
    y = next;
  }
  return y;
}

// The cube root, from a start within a few percent (the exponent divided by three in the
// bits of the number, by whole-number arithmetic), by a fixed number of steps: two of
// Halley's method (each triples the correct digits) and one of Newton's, which leave it
// within the last bits. A fixed sequence of +, -, * and / rounds alike on every system; the
// library's cbrt may not.
double CubeRoot(double x) {
  if (x <= 0) return 0;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  bits = bits / 3 + 0x2A9F7893782DA1CEull;
  double y = 0;
  std::memcpy(&y, &bits, sizeof y);
  for (int i = 0; i < 2; ++i) {
    const double cube = y * y * y;
    y = y * (cube + 2 * x) / (2 * cube + x);
  }
  return (2 * y + x / (y * y)) / 3;
}

// The sRGB transfer function of an 8-bit component value 0..255: linear light.
double Linear(double v) {
  const double x = v / 255;
  if (x <= 0.04045) return x / 12.92;
  const double y = (x + 0.055) / 1.055;
  return y * y * RootFromAbove(y * y, 5);  // y^2.4
}

using Lab = std::array<double, 3>;

// The three cone responses of linear light: each rises with each of r, g and b.
Lab ConeResponses(double r, double g, double b) {
  return {0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b,
          0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b,
          0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b};
}

// The cube roots of the cone responses.
Lab ConeRoots(double r, double g, double b) {
  const Lab response = ConeResponses(r, g, b);
  return {CubeRoot(response[0]), CubeRoot(response[1]), CubeRoot(response[2])};
}

Lab OklabOfRoots(const Lab& c) {
  const double l = c[0], m = c[1], s = c[2];
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

Lab OklabOfLinear(double r, double g, double b) { return OklabOfRoots(ConeRoots(r, g, b)); }

// Linear light of the 256 8-bit values.
const std::array<double, 256>& LinearTable() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int v = 0; v < 256; ++v) t[v] = Linear(v);
    return t;
  }();
  return table;
}

Lab ComputeOklab(std::uint16_t word) {
  const auto& linear = LinearTable();
  return OklabOfLinear(linear[((word >> 4) & 15) * 17], linear[((word >> 8) & 15) * 17],
                       linear[(word & 15) * 17]);
}

const std::array<Lab, kGridColours>& OklabTable() {
  static const std::array<Lab, kGridColours> table = [] {
    std::array<Lab, kGridColours> t{};
    for (int w = 0; w < kGridColours; ++w) t[w] = ComputeOklab(static_cast<std::uint16_t>(w));
    return t;
  }();
  return table;
}

double Distance2(const Lab& a, const Lab& b) {
  const double d0 = a[0] - b[0];
  const double d1 = a[1] - b[1];
  const double d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

// A centre whose chroma is below this is neutral: half the chroma of the least coloured grid
// colour that is not grey (about 0.018), so that a mean of greys, which is grey up to
// rounding, is never taken for a tint.
constexpr double kNeutralChroma = 0.009;

double Chroma(const Lab& lab) { return std::sqrt(lab[1] * lab[1] + lab[2] * lab[2]); }

// Lightness counts this many times the hue and chroma when the entries settle on the grid:
// the eye (and the structure of a picture) follows lightness most. Counted 2 times, the line
// art's anti-aliased edges took a lighter grey at a cost to their mean error.
constexpr double kLightnessWeight = 1.5;

// The squared distance with lightness so weighted.
double Weighted2(const Lab& a, const Lab& b) {
  const double d0 = kLightnessWeight * (a[0] - b[0]);
  const double d1 = a[1] - b[1];
  const double d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

// How far, in levels of each of G, R and B, an entry may move in one step of settling.
constexpr int kSettleReach = 3;

// The grid colour nearest to `lab` that is not in `taken`, a grey one (R = G = B) when `lab`
// is neutral; the lowest word wins a tie.
std::uint16_t NearestGridColour(const Lab& lab, const std::array<bool, kGridColours>& taken) {
  const auto& table = OklabTable();
  const bool neutral = Chroma(lab) < kNeutralChroma;
  double best = std::numeric_limits<double>::infinity();
  std::uint16_t word = 0;
  for (int w = 0; w < kGridColours; ++w) {
    if (taken[w]) continue;
    if (neutral && !((w & 15) == ((w >> 4) & 15) && (w & 15) == ((w >> 8) & 15))) continue;
    const double d = Distance2(lab, table[w]);
    if (d < best) {
      best = d;
      word = static_cast<std::uint16_t>(w);
    }
  }
  // Every grey taken: the nearest of all.
  if (neutral && best == std::numeric_limits<double>::infinity()) {
    for (int w = 0; w < kGridColours; ++w) {
      if (taken[w]) continue;
      const double d = Distance2(lab, table[w]);
      if (d < best) {
        best = d;
        word = static_cast<std::uint16_t>(w);
      }
    }
  }
  return word;
}

}  // namespace

std::uint16_t BackgroundColour(const ColourHistogram& h) {
  std::uint64_t best_count = h.transparent_border;
  std::uint64_t best_first = h.transparent_first;
  std::uint16_t best = 0;
  for (int w = 0; w < kGridColours; ++w) {
    const std::uint64_t count = h.border[w];
    if (count == 0) continue;
    if (count > best_count || (count == best_count && h.first[w] < best_first)) {
      best_count = count;
      best_first = h.first[w];
      best = static_cast<std::uint16_t>(w);
    }
  }
  return best;
}

namespace {

// The true mean colour of the pixels of grid colour `w`.
Lab MeanOklab(const ColourHistogram& h, int w) {
  const double n = static_cast<double>(h.pixels[w]);
  return Oklab(h.sums[w][0] / n, h.sums[w][1] / n, h.sums[w][2] / n);
}

// One occupied grid colour: its word, its importance and its true mean colour.
struct Point {
  std::uint16_t word;
  double weight;
  Lab lab;
  double pixels;
};

// The entries settle on the grid: each entry in turn but the pinned ones moves to the grid
// colour about it (up to kSettleReach levels up or down in each of G, R and B; a grey entry
// among greys only) that most lowers the mapping error, the sum over the cells of their pixels
// times their distance (lightness weighted) to the nearest entry; until none moves, in at most
// eight rounds. The importance of the cells chose the entries; the error of their pixels
// places them, which snapping each centre to its nearest grid colour alone does not.
void Settle(const std::vector<Point>& points, const std::vector<Lab>& fixed, const std::vector<bool>& pinned,
            std::array<bool, kGridColours>& held, std::vector<std::uint16_t>& words) {
  const std::size_t n = points.size();
  const std::size_t count = words.size();
  const auto& table = OklabTable();
  // A cell as entry k sees it: its colour, pixels, distance (and its square) to the nearest
  // other entry, and how much nearer that is than k (the margin).
  struct Near {
    double margin;
    Lab lab;
    double pixels;
    double other2;
    double other;
  };
  std::vector<Near> cells;
  cells.reserve(n);
  std::vector<int> candidates;
  // The entries looked at since the last move: all of them, and it is done.
  std::size_t still = 0;
  for (std::size_t step = 0; step < 8 * count && still < count; ++step) {
    const std::size_t k = step % count;
    const int w = words[k];
    if (pinned[k]) {
      ++still;
      continue;
    }
    // The grid colours about w that are free, and the farthest of them: a cell whose margin
    // is that distance or more is taken by none of them.
    const int g = (w >> 8) & 15, r = (w >> 4) & 15, b = w & 15;
    const bool grey = g == r && r == b;
    candidates.clear();
    double farthest = 0;
    for (int dg = -kSettleReach; dg <= kSettleReach; ++dg) {
      for (int dr = -kSettleReach; dr <= kSettleReach; ++dr) {
        for (int db = -kSettleReach; db <= kSettleReach; ++db) {
          if (grey && !(dg == dr && dr == db)) continue;
          const int ng = g + dg, nr = r + dr, nb = b + db;
          if (ng < 0 || ng > 15 || nr < 0 || nr > 15 || nb < 0 || nb > 15) continue;
          const int c = (ng << 8) | (nr << 4) | nb;
          if (held[c]) continue;
          candidates.push_back(c);
          farthest = std::max(farthest, Weighted2(table[w], table[c]));
        }
      }
    }
    farthest = std::sqrt(farthest);
    cells.clear();
    for (std::size_t i = 0; i < n; ++i) {
      double best = std::numeric_limits<double>::infinity();
      for (const Lab& f : fixed) best = std::min(best, Weighted2(points[i].lab, f));
      for (std::size_t j = 0; j < count; ++j) {
        if (j != k) best = std::min(best, Weighted2(points[i].lab, table[words[j]]));
      }
      const double other = std::sqrt(best);
      const double margin = std::sqrt(Weighted2(points[i].lab, table[w])) - other;
      if (margin < farthest) cells.push_back({margin, points[i].lab, points[i].pixels, best, other});
    }
    // What entry colour `c` gains on the others: only cells nearer to it than to them count,
    // and a cell whose margin is c's distance from w or more is not one.
    const auto gain = [&](int c) {
      const Lab& at = table[c];
      const double reach = std::sqrt(Weighted2(table[w], at));
      double sum = 0;
      for (const Near& cell : cells) {
        if (cell.margin >= reach) continue;
        const double d2 = Weighted2(cell.lab, at);
        if (d2 < cell.other2) sum += cell.pixels * (std::sqrt(d2) - cell.other);
      }
      return sum;
    };
    double best = gain(w);
    int pick = w;
    for (int c : candidates) {
      const double cost = gain(c);
      if (cost < best) {
        best = cost;
        pick = c;
      }
    }
    ++still;
    if (pick != w) {
      held[w] = false;
      held[pick] = true;
      words[k] = static_cast<std::uint16_t>(pick);
      still = 0;
    }
  }
}

// Weighted k-means of `points` into `count` centres on the grid, beside the fixed centres
// that never move. Returns the free centres' words.
std::vector<std::uint16_t> Cluster(const std::vector<Point>& points, const std::vector<Lab>& fixed,
                                   std::array<bool, kGridColours> taken, int count) {
  const std::size_t n = points.size();
  // Seeds: each the point with the largest weighted squared distance to every centre so far.
  std::vector<double> reach(n, std::numeric_limits<double>::infinity());
  for (std::size_t i = 0; i < n; ++i) {
    for (const Lab& f : fixed) reach[i] = std::min(reach[i], Distance2(points[i].lab, f));
  }
  std::vector<Lab> centres;
  for (int k = 0; k < count; ++k) {
    std::size_t pick = 0;
    double best = -1;
    for (std::size_t i = 0; i < n; ++i) {
      const double score = points[i].weight * reach[i];
      if (score > best) {
        best = score;
        pick = i;
      }
    }
    centres.push_back(points[pick].lab);
    for (std::size_t i = 0; i < n; ++i)
      reach[i] = std::min(reach[i], Distance2(points[i].lab, centres.back()));
  }

  std::vector<int> owner(n, -2);
  // Assigns each point to its nearest centre (fixed ones as -1); tells whether any changed.
  const auto assign = [&] {
    bool changed = false;
    for (std::size_t i = 0; i < n; ++i) {
      double best = std::numeric_limits<double>::infinity();
      int who = -1;
      for (const Lab& f : fixed) best = std::min(best, Distance2(points[i].lab, f));
      for (int k = 0; k < count; ++k) {
        const double d = Distance2(points[i].lab, centres[k]);
        if (d < best) {
          best = d;
          who = k;
        }
      }
      if (owner[i] != who) changed = true;
      owner[i] = who;
    }
    return changed;
  };
  const auto means = [&] {
    std::vector<Lab> sum(count, Lab{0, 0, 0});
    std::vector<double> weight(count, 0);
    for (std::size_t i = 0; i < n; ++i) {
      if (owner[i] < 0) continue;
      for (int c = 0; c < 3; ++c) sum[owner[i]][c] += points[i].weight * points[i].lab[c];
      weight[owner[i]] += points[i].weight;
    }
    for (int k = 0; k < count; ++k) {
      if (weight[k] > 0) {
        for (int c = 0; c < 3; ++c) centres[k][c] = sum[k][c] / weight[k];
      }
    }
  };
  for (int round = 0; round < 64 && assign(); ++round) means();

  // On the grid: each centre moves to the nearest grid colour that no other centre holds,
  // and the rounds go on with centres on the grid until no point changes hands.
  std::vector<std::uint16_t> words(count);
  const auto snap = [&] {
    std::array<bool, kGridColours> held = taken;
    for (int k = 0; k < count; ++k) {
      words[k] = NearestGridColour(centres[k], held);
      held[words[k]] = true;
      centres[k] = OklabTable()[words[k]];
    }
  };
  snap();
  for (int round = 0; round < 32 && assign(); ++round) {
    means();
    snap();
  }
  // A centre half or more of whose pixels are of one grid colour takes that colour: a flat area
  // (a shadow, a skin tone, a background) then shows its own colour, exactly, and is
  // neither dithered nor carries error, while the few other pixels lose little.
  assign();
  std::vector<double> total(count, 0);
  std::vector<double> heaviest(count, 0);
  std::vector<Lab> mean(count, Lab{0, 0, 0});
  std::vector<double> weight(count, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (owner[i] < 0) continue;
    const int k = owner[i];
    total[k] += points[i].pixels;
    heaviest[k] = std::max(heaviest[k], points[i].pixels);
    for (int c = 0; c < 3; ++c) mean[k][c] += points[i].weight * points[i].lab[c];
    weight[k] += points[i].weight;
  }
  for (int k = 0; k < count; ++k) {
    if (weight[k] > 0) {
      for (int c = 0; c < 3; ++c) mean[k][c] /= weight[k];
    }
  }
  // How clearly the centre's other cells would take candidate `c` of centre `k` rather than
  // another entry: the sum of their weighted margins. A cell nearly as near another entry
  // lies between two colours and is dithered.
  const auto clearness = [&](int k, std::size_t c) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (owner[i] != k || i == c) continue;
      double other = std::numeric_limits<double>::infinity();
      for (const Lab& f : fixed) other = std::min(other, Distance2(points[i].lab, f));
      for (int j = 0; j < count; ++j) {
        if (j != k) other = std::min(other, Distance2(points[i].lab, OklabTable()[words[j]]));
      }
      sum += points[i].weight * (std::sqrt(other) - std::sqrt(Distance2(points[i].lab, points[c].lab)));
    }
    return sum;
  };
  // Of cells of equal count, the one nearer the centre's mean; of two as near (cells
  // symmetric about it, to a millionth: a grey's OKLab chroma is not quite 0), the one the
  // other cells take more clearly.
  std::vector<std::uint16_t> main_word(count, 0);
  std::vector<std::size_t> main_cell(count, n);
  for (std::size_t i = 0; i < n; ++i) {
    if (owner[i] < 0) continue;
    const int k = owner[i];
    if (points[i].pixels != heaviest[k]) continue;
    if (main_cell[k] == n) {
      main_cell[k] = i;
      continue;
    }
    const double here = Distance2(points[i].lab, mean[k]);
    const double best = Distance2(points[main_cell[k]].lab, mean[k]);
    const bool as_near = std::fabs(here - best) <= 1e-6 * std::max(here, best);
    if ((!as_near && here < best) || (as_near && clearness(k, i) > clearness(k, main_cell[k]))) main_cell[k] = i;
  }
  for (int k = 0; k < count; ++k) {
    if (main_cell[k] < n) main_word[k] = points[main_cell[k]].word;
  }
  std::array<bool, kGridColours> held = taken;
  for (int k = 0; k < count; ++k) held[words[k]] = true;
  // Those that hold their flat area's colour stay there as the others settle.
  std::vector<bool> pinned(count, false);
  for (int k = 0; k < count; ++k) {
    if (total[k] == 0 || 2 * heaviest[k] < total[k] || held[main_word[k]] != (main_word[k] == words[k])) continue;
    pinned[k] = true;
    if (main_word[k] == words[k]) continue;
    held[words[k]] = false;
    words[k] = main_word[k];
    held[words[k]] = true;
  }
  Settle(points, fixed, pinned, held, words);
  return words;
}

}  // namespace

std::array<double, 3> GridOklab(std::uint16_t word) { return OklabTable()[word & 0xFFF]; }

// The colours that snap to a grid colour form a box of 8-bit values about it. A cone root
// moves from the grid colour's by its response's change times the slope of the cube root
// somewhere between, which lies between the slopes at the box's lightest and darkest
// corners (each response rises with r, g and b); OKLab is linear in the roots. So the change
// is largest at a corner of the box of linear light and at one end of each slope's range.
// Rounded up by a millionth, for the rounding of the roots.
double GridReach(std::uint16_t word) {
  const auto& linear = LinearTable();
  const auto level = [&](int shift, int side) {
    return linear[static_cast<std::size_t>(std::clamp(((word >> shift) & 15) * 17 + 8 * side, 0, 255))];
  };
  const Lab low = ConeRoots(level(4, -1), level(8, -1), level(0, -1));
  const Lab high = ConeRoots(level(4, 1), level(8, 1), level(0, 1));
  if (low[0] <= 0 || low[1] <= 0 || low[2] <= 0) return std::numeric_limits<double>::infinity();
  const double at[3] = {level(4, 0), level(8, 0), level(0, 0)};
  double farthest = 0;
  for (int corner = 0; corner < 8; ++corner) {
    double d[3];
    for (int c = 0; c < 3; ++c) d[c] = level(c == 0 ? 4 : c == 1 ? 8 : 0, (corner >> c) & 1 ? 1 : -1) - at[c];
    const Lab response = ConeResponses(d[0], d[1], d[2]);
    for (int ends = 0; ends < 8; ++ends) {
      Lab roots{};
      for (int c = 0; c < 3; ++c) {
        const double root = (ends >> c) & 1 ? high[c] : low[c];
        roots[c] = response[c] / (3 * root * root);
      }
      const Lab lab = OklabOfRoots(roots);
      farthest = std::max(farthest, lab[0] * lab[0] + lab[1] * lab[1] + lab[2] * lab[2]);
    }
  }
  return std::sqrt(farthest) * (1 + 1e-6) + 1e-9;
}

std::array<double, 3> Oklab(double r, double g, double b) {
  const auto& linear = LinearTable();
  const auto lin = [&](double v) {
    const double whole = std::floor(v);
    return v == whole && v >= 0 && v <= 255 ? linear[static_cast<std::size_t>(whole)] : Linear(v);
  };
  return OklabOfLinear(lin(r), lin(g), lin(b));
}

double CellImportance(std::uint64_t pixels, const std::array<double, 3>& lab) {
  const double n = static_cast<double>(pixels);
  return std::sqrt(n * std::sqrt(n)) * (1 + 7 * Chroma(lab));
}

int OpaqueAlpha(int threshold_percent) {
  const int t = std::clamp(threshold_percent, 0, 100);
  return std::max(1, (t * 255 + 99) / 100);
}

std::uint64_t CutAlpha(std::span<std::uint8_t> rgba, int opaque_alpha) {
  std::uint64_t partly = 0;
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    if (rgba[i] == 0 || rgba[i] == 255) continue;
    ++partly;
    if (rgba[i] < opaque_alpha) rgba[i] = 0;
  }
  return partly;
}

void LayOverBackground(std::span<std::uint8_t> rgba, std::uint16_t background) {
  const int under[3] = {((background >> 4) & 15) * 17, ((background >> 8) & 15) * 17, (background & 15) * 17};
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const int a = rgba[i + 3];
    if (a == 0 || a == 255) continue;
    // Rounded half up.
    for (int c = 0; c < 3; ++c)
      rgba[i + c] = static_cast<std::uint8_t>((rgba[i + c] * a + under[c] * (255 - a) + 127) / 255);
    rgba[i + 3] = 255;
  }
}

std::uint16_t SnapToGrid(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const auto level = [](std::uint8_t v) { return (v + 8) / 17; };
  return static_cast<std::uint16_t>((level(g) << 8) | (level(r) << 4) | level(b));
}

void AddToHistogram(const RgbaView& picture, ColourHistogram& h) {
  const std::size_t width = static_cast<std::size_t>(std::max(picture.width, 0));
  const std::size_t height = static_cast<std::size_t>(std::max(picture.height, 0));
  const std::uint8_t* p = picture.rgba.data();
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x, p += 4, ++h.seen) {
      const bool edge = x == 0 || y == 0 || x + 1 == width || y + 1 == height;
      if (p[3] == 0) {
        ++h.transparent;
        if (edge) ++h.transparent_border;
        h.transparent_first = std::min(h.transparent_first, h.seen);
        continue;
      }
      const std::uint16_t w = SnapToGrid(p[0], p[1], p[2]);
      ++h.pixels[w];
      for (int c = 0; c < 3; ++c) h.sums[w][c] += p[c];
      if (edge) ++h.border[w];
      h.first[w] = std::min(h.first[w], h.seen);
    }
  }
}

SetPalette ChoosePalette(const ColourHistogram& h, const QuantizeOptions& options,
                         const std::array<std::uint16_t, 16>& rest) {
  const auto& table = OklabTable();
  const int n = std::clamp(options.colours, 1, kBlockColours);
  SetPalette out;
  out.words = rest;
  for (std::uint16_t& w : out.words) w &= 0xFFF;
  std::array<std::optional<std::uint16_t>, kBlockColours> fixed{};
  for (int i = 0; i < n; ++i) {
    if (options.keep[i]) {
      fixed[i] = *options.keep[i] & 0xFFF;
    } else if (options.given) {
      fixed[i] = (*options.given)[i] & 0xFFF;
    }
  }
  if (!fixed[0]) fixed[0] = BackgroundColour(h);

  std::array<bool, kBlockColours> active{};
  std::array<bool, kGridColours> taken{};
  std::vector<Lab> fixed_labs;
  for (int i = 0; i < n; ++i) {
    if (!fixed[i]) continue;
    active[i] = true;
    out.words[i] = *fixed[i];
    taken[*fixed[i]] = true;
    fixed_labs.push_back(table[*fixed[i]]);
  }
  std::vector<int> free_slots;
  for (int i = 0; i < n; ++i) {
    if (!fixed[i]) free_slots.push_back(i);
  }

  if (!free_slots.empty()) {
    std::vector<Point> points;
    for (int w = 0; w < kGridColours; ++w) {
      if (h.pixels[w] > 0 && !taken[w]) {
        const Lab lab = MeanOklab(h, w);
        points.push_back({static_cast<std::uint16_t>(w), CellImportance(h.pixels[w], lab), lab,
                          static_cast<double>(h.pixels[w])});
      }
    }
    std::vector<std::uint16_t> chosen;
    if (points.size() <= free_slots.size()) {
      for (const Point& p : points) chosen.push_back(p.word);
    } else {
      chosen = Cluster(points, fixed_labs, taken, static_cast<int>(free_slots.size()));
    }
    // Each chosen colour's first pixel in the set, among the colours it takes.
    std::vector<std::uint64_t> first(chosen.size(), ColourHistogram::kNever);
    for (const Point& p : points) {
      double best = std::numeric_limits<double>::infinity();
      for (const Lab& f : fixed_labs) best = std::min(best, Distance2(p.lab, f));
      int who = -1;
      for (std::size_t k = 0; k < chosen.size(); ++k) {
        const double d = Distance2(p.lab, table[chosen[k]]);
        if (d < best) {
          best = d;
          who = static_cast<int>(k);
        }
      }
      if (who >= 0) first[who] = std::min(first[who], h.first[p.word]);
    }
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
      if (first[k] != ColourHistogram::kNever) order.push_back(k);
    }
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return first[a] < first[b]; });
    for (std::size_t j = 0; j < order.size(); ++j) {
      out.words[free_slots[j]] = chosen[order[j]];
      active[free_slots[j]] = true;
    }
  }
  out.colours = 1;
  for (int i = 0; i < n; ++i) {
    if (active[i]) out.colours = i + 1;
  }
  for (int i = 0; i < out.colours; ++i) out.active[i] = active[i];

  // Each grid colour's entry as the pictures are mapped: its own where it is one, else the
  // nearest to the true mean colour of its pixels (or to the grid colour, where it has none).
  out.exact = true;
  for (int w = 0; w < kGridColours; ++w) {
    const Lab at = h.pixels[w] > 0 ? MeanOklab(h, w) : table[w];
    int who = -1;
    for (int i = 0; i < out.colours && who < 0; ++i) {
      if (active[i] && out.words[i] == w) who = i;
    }
    if (who < 0) {
      double best = std::numeric_limits<double>::infinity();
      for (int i = 0; i < out.colours; ++i) {
        if (!active[i]) continue;
        const double d = Distance2(at, table[out.words[i]]);
        if (d < best) {
          best = d;
          who = i;
        }
      }
    }
    out.nearest[w] = static_cast<std::uint8_t>(std::max(who, 0));
    if (h.pixels[w] > 0 && out.words[out.nearest[w]] != w) out.exact = false;
  }
  return out;
}

}  // namespace zrk
