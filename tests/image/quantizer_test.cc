// The quantiser and the ditherers: one palette for a set, a given palette, kept entries,
// transparency and soft edges, reduction, neutral greys, small distinct colours, the order
// of the entries, determinism and the dither patterns.
#include "image/quantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "base/resource_set.h"
#include "image/dither.h"

namespace zrk {
namespace {

using Rgba = std::vector<std::uint8_t>;

// An opaque pixel of a grid colour.
void Put(Rgba& out, std::uint16_t word) {
  const auto c = [&](int shift) { return static_cast<std::uint8_t>(((word >> shift) & 15) * 17); };
  out.insert(out.end(), {c(4), c(8), c(0), 255});
}

// A picture of grid colours (0xFFFF for a transparent pixel).
struct Pic {
  int width = 0;
  int height = 0;
  Rgba rgba;
};

Pic Of(int width, int height, std::initializer_list<int> words) {
  Pic p{width, height, {}};
  for (int w : words) {
    if (w < 0) {
      p.rgba.insert(p.rgba.end(), {9, 9, 9, 0});
    } else {
      Put(p.rgba, static_cast<std::uint16_t>(w));
    }
  }
  return p;
}

constexpr int kClear = -1;

struct Result {
  SetPalette palette;
  std::vector<std::vector<std::uint8_t>> pixels;
};

Result Quantize(const std::vector<Pic>& set, const QuantizeOptions& options) {
  ColourHistogram h;
  for (const Pic& p : set) AddToHistogram({p.width, p.height, p.rgba}, h);
  Result r;
  r.palette = ChoosePalette(h, options, options.given ? *options.given : kDefaultPalette.Entry);
  for (const Pic& p : set)
    r.pixels.push_back(MapPicture({p.width, p.height, p.rgba}, r.palette, options).pixels);
  return r;
}

TEST(Quantizer, SetsShareOnePaletteInTheOrderOfFirstPixels) {
  QuantizeOptions keep_red;
  keep_red.keep[5] = 0xF00;
  QuantizeOptions given;
  given.given = std::array<std::uint16_t, 16>{0x000, 0xFFF, 0x0F0, 0x00F, 0xF00, 0x888, 0x444, 0xCCC,
                                              0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0x777, 0x999};
  QuantizeOptions two;
  two.colours = 2;
  struct Case {
    const char* name;
    std::vector<Pic> set;
    QuantizeOptions options;
    std::vector<std::vector<std::uint8_t>> want_pixels;
    std::vector<std::uint16_t> want_words;  // entries 0 .. colours - 1
  } cases[] = {
      // White edges; 0x0F0 first in the first picture and in both, 0x00F only in the second.
      {"a colour keeps its number across the set",
       {Of(3, 3, {0xFFF, 0xFFF, 0xFFF, 0xFFF, 0x0F0, 0xFFF, 0xFFF, 0xFFF, 0xFFF}),
        Of(3, 3, {0xFFF, 0xFFF, 0xFFF, 0xFFF, 0x00F, 0xFFF, 0xFFF, 0x0F0, 0xFFF}), Of(2, 1, {0x0F0, 0xF00})},
       {},
       {{0, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 2, 0, 0, 1, 0}, {1, 3}},
       {0xFFF, 0x0F0, 0x00F, 0xF00}},
      // Without a colour of the edges that beats it, transparency makes entry 0 black; the
      // transparent pixels are 0 also where the edge colour is another.
      {"transparent pixels are colour 0",
       {Of(3, 2, {kClear, kClear, 0x0F0, kClear, 0x00F, kClear}), Of(2, 2, {0xF00, 0xF00, 0xF00, kClear})},
       {},
       {{0, 0, 1, 0, 2, 0}, {3, 3, 3, 0}},
       {0x000, 0x0F0, 0x00F, 0xF00}},
      {"a kept entry stays where it is put",
       {Of(2, 2, {0xFFF, 0x0F0, 0xF00, 0xFFF})},
       keep_red,
       {{0, 1, 5, 0}},
       {0xFFF, 0x0F0, 0x000, 0x000, 0x000, 0xF00}},
      // Each colour takes its nearest entry of 0..7; entries 8..15 are never used.
      {"a given palette is used as it stands",
       {Of(5, 1, {0x0E0, 0xEEE, 0x999, 0x111, 0x00D})},
       given,
       {{2, 1, 5, 0, 3}},
       {0x000, 0xFFF, 0x0F0, 0x00F, 0xF00, 0x888, 0x444, 0xCCC}},
      // Two numbers: the background and one colour for the rest: where a cluster's pixels
      // are half or more of one colour, that colour, so that a flat area keeps its own.
      {"reduced to two",
       {Of(4, 1, {0x000, 0xF00, 0xE00, 0x000})},
       two,
       {{0, 1, 1, 0}},
       {0x000, 0xF00}},  // of the two, the one nearer their mean (weighted to the more saturated)
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Quantize(c.set, c.options);
    EXPECT_EQ(r.pixels, c.want_pixels);
    ASSERT_EQ(r.palette.colours, static_cast<int>(c.want_words.size()));
    if (std::string(c.name) == "a kept entry stays where it is put") {
      // Entries between the chosen ones and the kept one keep the default palette.
      EXPECT_EQ(r.palette.words[0], 0xFFF);
      EXPECT_EQ(r.palette.words[1], 0x0F0);
      EXPECT_EQ(r.palette.words[5], 0xF00);
      EXPECT_EQ(r.palette.words[2], kDefaultPalette.Entry[2]);
    } else {
      EXPECT_EQ(
          std::vector<std::uint16_t>(r.palette.words.begin(), r.palette.words.begin() + r.palette.colours),
          c.want_words);
    }
  }
}

// A picture of many colours: a smooth gradient with a little noise.
Pic Gradient(int width, int height, std::uint32_t seed) {
  Pic p{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int n = static_cast<int>((seed >> 16) % 9) - 4;
      const auto c = [&](int v) { return static_cast<std::uint8_t>(std::clamp(v + n, 0, 255)); };
      p.rgba.insert(p.rgba.end(),
                    {c(x * 255 / width), c(y * 255 / height), c((x + y) * 128 / (width + height)), 255});
    }
  }
  return p;
}

TEST(Quantizer, ReductionIsDeterministicOnTheGridAndBetterThanThePlainOrder) {
  const std::vector<Pic> set = {Gradient(40, 30, 1), Gradient(25, 25, 2)};
  for (int colours = 1; colours <= kBlockColours; ++colours) {
    SCOPED_TRACE(colours);
    QuantizeOptions options;
    options.colours = colours;
    const Result a = Quantize(set, options);
    const Result b = Quantize(set, options);
    EXPECT_EQ(a.palette.words, b.palette.words);
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.palette.colours, colours);
    EXPECT_FALSE(a.palette.exact);
    std::map<std::uint16_t, int> distinct;
    for (int i = 0; i < a.palette.colours; ++i) ++distinct[a.palette.words[i]];
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(colours)) << "each entry a colour of its own";
    for (const auto& pixels : a.pixels) {
      for (std::uint8_t p : pixels) ASSERT_LT(p, colours);
    }
  }
  // The chosen eight beat the first eight colours seen by far: summed OKLab error.
  ColourHistogram h;
  for (const Pic& p : set) AddToHistogram({p.width, p.height, p.rgba}, h);
  const SetPalette chosen = ChoosePalette(h, {}, kDefaultPalette.Entry);
  std::vector<std::pair<std::uint64_t, std::uint16_t>> by_first;
  for (int w = 0; w < kGridColours; ++w) {
    if (h.pixels[w] > 0) by_first.push_back({h.first[w], static_cast<std::uint16_t>(w)});
  }
  std::sort(by_first.begin(), by_first.end());
  const auto error = [&](const std::vector<std::uint16_t>& words) {
    double total = 0;
    for (int w = 0; w < kGridColours; ++w) {
      if (h.pixels[w] == 0) continue;
      double best = 1e9;
      for (std::uint16_t e : words) {
        const auto x = GridOklab(static_cast<std::uint16_t>(w));
        const auto y = GridOklab(e);
        best = std::min(best, (x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) +
                                  (x[2] - y[2]) * (x[2] - y[2]));
      }
      total += best * static_cast<double>(h.pixels[w]);
    }
    return total;
  };
  std::vector<std::uint16_t> first_eight;
  for (int i = 0; i < 8; ++i) first_eight.push_back(by_first[static_cast<std::size_t>(i)].second);
  const double ours = error(std::vector<std::uint16_t>(chosen.words.begin(), chosen.words.begin() + 8));
  EXPECT_LT(ours * 4, error(first_eight));
}

// Snapped to the grid, no entry but the background can move to a grid colour up to three
// levels about it (a grey among greys) and lower the mapping error: the pixels of each
// grid colour times the distance, lightness counted 1.5 times, from their mean colour to
// the nearest entry.
TEST(Quantizer, NoEntryMovedAboutTheGridLowersTheError) {
  const std::vector<Pic> set = {Gradient(40, 30, 1), Gradient(25, 25, 2), Gradient(30, 20, 3)};
  ColourHistogram h;
  for (const Pic& p : set) AddToHistogram({p.width, p.height, p.rgba}, h);
  const SetPalette chosen = ChoosePalette(h, {}, kDefaultPalette.Entry);
  ASSERT_EQ(chosen.colours, kBlockColours);
  std::vector<std::uint16_t> words(chosen.words.begin(), chosen.words.begin() + kBlockColours);
  const auto error = [&](const std::vector<std::uint16_t>& entries) {
    double total = 0;
    for (int w = 0; w < kGridColours; ++w) {
      if (h.pixels[w] == 0) continue;
      const double n = static_cast<double>(h.pixels[w]);
      const auto x = Oklab(h.sums[w][0] / n, h.sums[w][1] / n, h.sums[w][2] / n);
      double best = 1e9;
      for (std::uint16_t e : entries) {
        const auto y = GridOklab(e);
        const double d0 = 1.5 * (x[0] - y[0]), d1 = x[1] - y[1], d2 = x[2] - y[2];
        best = std::min(best, std::sqrt(d0 * d0 + d1 * d1 + d2 * d2));
      }
      total += best * n;
    }
    return total;
  };
  const double settled = error(words);
  int tried = 0;
  for (int k = 1; k < kBlockColours; ++k) {
    const int w = words[k];
    const int g = (w >> 8) & 15, r = (w >> 4) & 15, b = w & 15;
    for (int dg = -3; dg <= 3; ++dg) {
      for (int dr = -3; dr <= 3; ++dr) {
        for (int db = -3; db <= 3; ++db) {
          if (g == r && r == b && !(dg == dr && dr == db)) continue;
          if (std::min({g + dg, r + dr, b + db}) < 0 || std::max({g + dg, r + dr, b + db}) > 15) continue;
          const auto c = static_cast<std::uint16_t>(((g + dg) << 8) | ((r + dr) << 4) | (b + db));
          if (std::find(words.begin(), words.end(), c) != words.end()) continue;
          std::vector<std::uint16_t> moved = words;
          moved[static_cast<std::size_t>(k)] = c;
          ++tried;
          EXPECT_GE(error(moved), settled * (1 - 1e-12)) << "entry " << k << " 0x" << std::hex << w << " to 0x" << c;
        }
      }
    }
  }
  EXPECT_GT(tried, 7 * 100);
}

TEST(Quantizer, TheBottomRowIsAnEdgeForTheBackground) {
  // Top row white (seen first), bottom row and the middle rows' ends black: black holds 11
  // of the 18 edge pixels, and only 6 without the bottom row's inner five.
  const Pic p = Of(7, 4, {0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF,  //
                          0x000, 0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF, 0x000,  //
                          0x000, 0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF, 0x000,  //
                          0x000, 0x000, 0x000, 0x000, 0x000, 0x000, 0x000});
  ColourHistogram h;
  AddToHistogram({p.width, p.height, p.rgba}, h);
  EXPECT_EQ(BackgroundColour(h), 0x000);
  EXPECT_EQ(Quantize({p}, {}).palette.words[0], 0x000);
}

TEST(Quantizer, MergedGreysStayGreyAndSmallSaturatedDetailsKeepAColour) {
  // Sixteen grey stripes and a 3 x 3 yellow spot on them, reduced to eight colours.
  Pic p{64, 32, {}};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool spot = x >= 30 && x < 33 && y >= 14 && y < 17;
      Put(p.rgba, spot ? 0xFF2 : static_cast<std::uint16_t>((x / 4) * 0x111));
    }
  }
  const Result r = Quantize({p}, {});
  ASSERT_EQ(r.palette.colours, 8);
  int yellow = -1;
  for (int i = 0; i < 8; ++i) {
    const std::uint16_t w = r.palette.words[i];
    const auto lab = GridOklab(w);
    if (std::hypot(lab[1], lab[2]) > 0.1) {
      yellow = i;
      continue;
    }
    SCOPED_TRACE(i);
    EXPECT_TRUE((w & 15) == ((w >> 4) & 15) && (w & 15) == ((w >> 8) & 15)) << std::hex << w;
  }
  ASSERT_GE(yellow, 0) << "the yellow spot has a colour";
  EXPECT_EQ(r.pixels[0][15 * 64 + 31], yellow);
}

TEST(Quantizer, OfTwoEqualFlatAreasTheOneKeptLeavesTheOtherClearOfABoundary) {
  // Nine grey stripes of equal width, 0x777 to 0xFFF, reduced to eight: the two lightest,
  // the nearest pair, share an entry. Keeping 0xFFF would leave the 0xEEE stripe halfway
  // between 0xDDD and 0xFFF, dithered with Floyd-Steinberg; keeping 0xEEE leaves 0xFFF beyond
  // the last entry, which it takes everywhere.
  Pic p{36, 4, {}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 36; ++x) Put(p.rgba, static_cast<std::uint16_t>(0x777 + 0x111 * (x / 4)));
  }
  QuantizeOptions options;
  options.dither = Dither::kFloydSteinberg;
  const Result r = Quantize({p}, options);
  ASSERT_EQ(r.palette.colours, 8);
  int kept = -1;
  for (int i = 0; i < 8; ++i) {
    EXPECT_NE(r.palette.words[i], 0xFFF) << i;
    if (r.palette.words[i] == 0xEEE) kept = i;
  }
  ASSERT_GE(kept, 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 28; x < 36; ++x) EXPECT_EQ(r.pixels[0][static_cast<std::size_t>(y * 36 + x)], kept) << x << "," << y;
  }
}

TEST(Quantizer, SoftEdgesAreDecidedByTheThresholdAndLaidOverTheBackground) {
  struct Case {
    int percent;
    std::uint8_t alpha;
    std::array<std::uint8_t, 4> want;  // R, G, B, A over a background of 0x0F0 (red 255)
  };
  const Case cases[] = {
      {50, 0, {200, 100, 0, 0}},       {50, 127, {200, 100, 0, 0}},      {50, 128, {227, 50, 0, 255}},
      {50, 255, {200, 100, 0, 255}},   {0, 1, {255, 0, 0, 255}},         {0, 0, {200, 100, 0, 0}},
      {100, 254, {200, 100, 0, 0}},    {100, 255, {200, 100, 0, 255}},   {45, 115, {230, 45, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.percent) + "% alpha " + std::to_string(c.alpha));
    std::vector<std::uint8_t> rgba = {200, 100, 0, c.alpha};
    const std::uint64_t partly = CutAlpha(rgba, OpaqueAlpha(c.percent));
    LayOverBackground(rgba, 0x0F0);
    EXPECT_EQ(partly, c.alpha != 0 && c.alpha != 255 ? 1u : 0u);
    if (c.want[3] == 0) {
      EXPECT_EQ(rgba[3], 0);
    } else {
      EXPECT_EQ(rgba, std::vector<std::uint8_t>(c.want.begin(), c.want.end()));
    }
  }
}

TEST(Quantizer, SnapAndOklabFollowTheSeventeenScale) {
  EXPECT_EQ(SnapToGrid(0, 0, 0), 0x000);
  EXPECT_EQ(SnapToGrid(255, 255, 255), 0xFFF);
  // 0xC0 = 192 lies nearer 11 * 17 = 187 than 12 * 17 = 204; 8 is the last value of 0.
  EXPECT_EQ(SnapToGrid(192, 8, 9), 0x0B1);
  EXPECT_EQ(SnapToGrid(17 * 3, 17 * 7, 17 * 9), 0x739);
  const auto white = GridOklab(0xFFF);
  EXPECT_NEAR(white[0], 1.0, 1e-6);
  EXPECT_NEAR(white[1], 0.0, 1e-6);
  EXPECT_NEAR(GridOklab(0x000)[0], 0.0, 1e-12);
  // Pure red of sRGB: L 0.628, a 0.225, b 0.126.
  const auto red = GridOklab(0x0F0);
  EXPECT_NEAR(red[0], 0.6280, 1e-3);
  EXPECT_NEAR(red[1], 0.2249, 1e-3);
  EXPECT_NEAR(red[2], 0.1258, 1e-3);
}

// Black and white as the given palette, and a flat grey picture.
std::vector<std::uint8_t> FlatGrey(int side, std::uint8_t level, Dither dither, int strength = 1000) {
  QuantizeOptions options;
  options.given = std::array<std::uint16_t, 16>{0x000, 0xFFF};
  options.colours = 2;
  options.dither = dither;
  options.strength = strength;
  Pic p{side, side, {}};
  for (int i = 0; i < side * side; ++i) p.rgba.insert(p.rgba.end(), {level, level, level, 255});
  return Quantize({p}, options).pixels[0];
}

TEST(Dither, PatternsOfAFlatGrey) {
  // bayer2 on the grey of L 0.50, halfway between black and white: the chequerboard of its
  // matrix 0 2 / 3 1, the cells of the lowest thresholds taking white, the colour beyond
  // black (L 0.4998), the nearer.
  EXPECT_EQ(FlatGrey(4, 99, Dither::kBayer2),
            (std::vector<std::uint8_t>{1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1}));
  // Without dithering the grey 136 is all of its nearest colour, white (L 0.63).
  EXPECT_EQ(FlatGrey(4, 136, Dither::kNone), std::vector<std::uint8_t>(16, 1));
  EXPECT_EQ(FlatGrey(4, 136, Dither::kFloydSteinberg, 0), std::vector<std::uint8_t>(16, 1));
  // Error diffusion keeps the mean: about 136 of 255 white over a 32 x 32 area.
  const std::vector<std::uint8_t> fs = FlatGrey(32, 136, Dither::kFloydSteinberg);
  EXPECT_NEAR(static_cast<double>(std::count(fs.begin(), fs.end(), 1)), 1024.0 * 136 / 255, 24.0);
  // An ordered pattern repeats with its matrix and mixes both colours in every tile.
  for (const auto& [dither, n] :
       {std::pair{Dither::kBayer2, 2}, std::pair{Dither::kBayer4, 4}, std::pair{Dither::kBayer8, 8}}) {
    SCOPED_TRACE(n);
    const std::vector<std::uint8_t> grey = FlatGrey(32, 99, dither);
    for (int y = 0; y + n < 32; ++y) {
      for (int x = 0; x + n < 32; ++x) {
        ASSERT_EQ(grey[static_cast<std::size_t>(y * 32 + x)], grey[static_cast<std::size_t>(y * 32 + x + n)]);
        ASSERT_EQ(grey[static_cast<std::size_t>(y * 32 + x)],
                  grey[static_cast<std::size_t>((y + n) * 32 + x)]);
      }
    }
    const auto white = std::count(grey.begin(), grey.begin() + n, 1) +
                       std::count(grey.begin() + 32, grey.begin() + 32 + n, 1);
    EXPECT_GT(white, 0);
    EXPECT_LT(white, 2 * n);
  }
}

TEST(Dither, OrderedThresholdsLieInTheMatrixOrderAboutTheBoundary) {
  // The 4 x 4 Bayer matrix, rows top first.
  constexpr int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  // Greys from well below to well above the boundary between black and white (L 0.5, at 99):
  // the share of white never falls, and it rises from none to all.
  long last = -1;
  std::vector<long> counts;
  for (int level = 60; level <= 140; ++level) {
    SCOPED_TRACE(level);
    const std::vector<std::uint8_t> grey = FlatGrey(4, static_cast<std::uint8_t>(level), Dither::kBayer4);
    const auto white = std::count(grey.begin(), grey.end(), 1);
    // The colour beyond the nearest one takes the cells of the lowest thresholds, the top
    // left first.
    const std::uint8_t beyond = grey[0];
    const auto taken = beyond == 1 ? white : 16 - white;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(grey[static_cast<std::size_t>(y * 4 + x)] == beyond, kMatrix[y][x] < taken) << x << "," << y;
      }
    }
    EXPECT_GE(white, last);
    last = white;
    if (std::find(counts.begin(), counts.end(), white) == counts.end()) counts.push_back(white);
  }
  EXPECT_EQ(FlatGrey(4, 60, Dither::kBayer4), std::vector<std::uint8_t>(16, 0));
  EXPECT_EQ(last, 16);
  // The mix rises through many shares, not in one step.
  EXPECT_GE(counts.size(), 6u);
  // Shades a little away from the boundary are not dithered: they show their nearest colour,
  // as without dithering.
  for (int level : {70, 85, 115, 130}) {
    SCOPED_TRACE(level);
    EXPECT_EQ(FlatGrey(4, static_cast<std::uint8_t>(level), Dither::kBayer8),
              FlatGrey(4, static_cast<std::uint8_t>(level), Dither::kNone));
  }
}

TEST(Dither, AreasOfAnExactColourAreNeitherDitheredNorHaloed) {
  // Between two ramps the palette does not hold (dark purples on the left, pale pinks on the
  // right): a black shadow, a white background and a flat skin tone, the last two a little
  // off the grid (within the step), each with a palette colour one step away.
  const std::uint16_t skin = 0xBEA;  // G 11, R 14, B 10
  Pic p{60, 16, {}};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 60; ++x) {
      const auto v = static_cast<std::uint8_t>((x % 12) * 5 + y);
      if (x < 12) {
        p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(v + 20), 0, static_cast<std::uint8_t>(v + 30), 255});
      } else if (x < 24) {
        Put(p.rgba, 0x000);
      } else if (x < 36) {
        p.rgba.insert(p.rgba.end(), {250, 252, 247, 255});
      } else if (x < 48) {
        p.rgba.insert(p.rgba.end(), {14 * 17 + 6, 11 * 17 - 3, 10 * 17 + 2, 255});
      } else {
        p.rgba.insert(p.rgba.end(), {static_cast<std::uint8_t>(250 - v), static_cast<std::uint8_t>(200 - v), 200, 255});
      }
    }
  }
  QuantizeOptions options;
  options.given = std::array<std::uint16_t, 16>{0x033, 0x000, 0xFFF, skin, 0xEEE, 0xBFA, 0xCFC, 0x022};
  options.colours = 8;
  for (Dither d : {Dither::kFloydSteinberg, Dither::kBayer2, Dither::kBayer4, Dither::kBayer8}) {
    SCOPED_TRACE(static_cast<int>(d));
    options.dither = d;
    const Result r = Quantize({p}, options);
    ASSERT_FALSE(r.palette.exact);
    for (int y = 0; y < 16; ++y) {
      for (int x = 12; x < 48; ++x) {
        ASSERT_EQ(r.pixels[0][static_cast<std::size_t>(y * 60 + x)], x / 12) << x << "," << y;
      }
    }
    // The ramps are dithered: not as without dithering.
    QuantizeOptions plain = options;
    plain.dither = Dither::kNone;
    EXPECT_NE(r.pixels[0], Quantize({p}, plain).pixels[0]);
  }
}

TEST(Dither, ADarkShadeTakesTheNearerEntryThoughItsGridColourIsOne) {
  // Black and 0x111 given, and a set that does not fit (a mid grey): a shade of 8 lies on
  // black's grid colour (8 rounds down) but is nearer 0x111 (L 0.134 against 0 and 0.178);
  // a shade of 2 (L 0.084) stays black, as does black itself. None of them is dithered.
  QuantizeOptions options;
  options.given = std::array<std::uint16_t, 16>{0x000, 0x111};
  options.colours = 2;
  Pic p{12, 8, {}};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 12; ++x) {
      const std::uint8_t v = x < 4 ? 0 : x < 8 ? 2 : y == 0 && x == 11 ? 60 : 8;
      p.rgba.insert(p.rgba.end(), {v, v, v, 255});
    }
  }
  for (Dither d : {Dither::kNone, Dither::kFloydSteinberg, Dither::kBayer2, Dither::kBayer8}) {
    SCOPED_TRACE(static_cast<int>(d));
    options.dither = d;
    const Result r = Quantize({p}, options);
    ASSERT_FALSE(r.palette.exact);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 11; ++x) {
        EXPECT_EQ(r.pixels[0][static_cast<std::size_t>(y * 12 + x)], x < 8 ? 0 : 1) << x << "," << y;
      }
    }
  }
}

// Without dithering every colour takes the entry nearest to it in OKLab (the lowest number
// of two as near), also where a boundary between entries crosses its grid colour's cell:
// colours in steps of 3 of each component, against palettes far apart and close in the dark.
TEST(Dither, EveryColourTakesTheNearestEntry) {
  Pic all{86 * 86, 86, {}};
  for (int r = 0; r < 256; r += 3) {
    for (int g = 0; g < 256; g += 3) {
      for (int b = 0; b < 256; b += 3) {
        all.rgba.insert(all.rgba.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                         static_cast<std::uint8_t>(b), 255});
      }
    }
  }
  for (const std::array<std::uint16_t, 16>& given :
       {std::array<std::uint16_t, 16>{0x000, 0xFFF, 0x0F0, 0x00F, 0xF00, 0x888, 0x444, 0xCCC},
        std::array<std::uint16_t, 16>{0x000, 0x111, 0x222, 0x233, 0x323, 0x332, 0x444, 0x111}}) {
    SCOPED_TRACE(given[1]);
    QuantizeOptions options;
    options.given = given;
    const Result r = Quantize({all}, options);
    ASSERT_FALSE(r.palette.exact);
    int wrong = 0;
    for (std::size_t i = 0; i < r.pixels[0].size(); ++i) {
      const auto lab = Oklab(all.rgba[4 * i], all.rgba[4 * i + 1], all.rgba[4 * i + 2]);
      int want = 0;
      double best = 1e9;
      for (int e = 0; e < kBlockColours; ++e) {
        const auto y = GridOklab(given[static_cast<std::size_t>(e)]);
        const double d = (lab[0] - y[0]) * (lab[0] - y[0]) + (lab[1] - y[1]) * (lab[1] - y[1]) +
                         (lab[2] - y[2]) * (lab[2] - y[2]);
        if (d < best) {
          best = d;
          want = e;
        }
      }
      if (r.pixels[0][i] != want && ++wrong <= 5) ADD_FAILURE() << "pixel " << i << " takes " << int{r.pixels[0][i]} << ", not " << want;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Dither, ColoursThatFitAreNeverDithered) {
  const Pic art = Of(4, 2, {0x000, 0xF00, 0xF00, 0x0F0, 0x00F, 0xFF0, 0xFFF, 0x000});
  for (Dither d : {Dither::kBayer2, Dither::kBayer4, Dither::kBayer8, Dither::kFloydSteinberg}) {
    SCOPED_TRACE(static_cast<int>(d));
    QuantizeOptions options;
    options.dither = d;
    const Result r = Quantize({art}, options);
    EXPECT_TRUE(r.palette.exact);
    EXPECT_EQ(r.pixels[0], (std::vector<std::uint8_t>{0, 1, 1, 2, 3, 4, 5, 0}));
  }
}

TEST(Dither, TransparentPixelsStayColourZero) {
  Pic p = Gradient(16, 16, 5);
  for (std::size_t i = 0; i < p.rgba.size(); i += 4 * 3) p.rgba[i + 3] = 0;
  for (Dither d : {Dither::kNone, Dither::kBayer4, Dither::kFloydSteinberg}) {
    SCOPED_TRACE(static_cast<int>(d));
    QuantizeOptions options;
    options.dither = d;
    options.keep[0] = 0xFFF;  // no colour of the gradient is near it
    const Result r = Quantize({p}, options);
    // Without dithering no gradient colour comes near the kept white of entry 0.
    for (std::size_t i = 0; i < r.pixels[0].size(); ++i) {
      if (i % 3 == 0) {
        EXPECT_EQ(r.pixels[0][i], 0) << i;
      } else if (d == Dither::kNone) {
        EXPECT_NE(r.pixels[0][i], 0) << i;
      }
    }
  }
}

}  // namespace
}  // namespace zrk
