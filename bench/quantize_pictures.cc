// The pictures and the measures of the colour reduction comparison (quantize_compare.sh):
//   quantize_pictures make DIR                  writes the test pictures
//   quantize_pictures error SRC OUT [SRC OUT]   mean and 95th-percentile OKLab error of every
//                                               opaque pixel of OUT against SRC, all pairs together
//   quantize_pictures measure SRC OUT           the same two, the mean SSIM of the luma (8 x 8
//                                               windows, every 4th), and the share (in %) of
//                                               the pixels of flat areas (a 3 x 3 neighbourhood
//                                               of one colour) that do not show the colour most
//                                               pixels of that source colour show: speckles
//   quantize_pictures remap FROM IN OUT         IN mapped to the palette of the palette PNG FROM
//   quantize_pictures snap IN OUT               IN with every colour on the 4096-colour grid
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zrktool/png/png_io.h"

namespace {

using zrk::Rgb;
using zrk::tool::PngPicture;

std::vector<std::uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// R, G, B, A per pixel of a PNG file; empty when it cannot be read.
std::vector<std::uint8_t> LoadRgba(const std::string& name, int& width, int& height,
                                   PngPicture* keep = nullptr) {
  PngPicture p;
  std::string reason;
  if (zrk::tool::ReadPng(ReadFile(name), 4096, p, reason) != zrk::tool::PngStatus::kOk) {
    std::fprintf(stderr, "quantize_pictures: %s: %s\n", name.c_str(), reason.c_str());
    return {};
  }
  width = p.width;
  height = p.height;
  if (keep) *keep = p;
  if (!p.indexed) return p.pixels;
  std::vector<std::uint8_t> rgba;
  for (std::uint8_t i : p.pixels)
    rgba.insert(rgba.end(), {p.palette[i].r, p.palette[i].g, p.palette[i].b, 255});
  return rgba;
}

struct Lab {
  double l, a, b;
};

Lab Oklab(const std::uint8_t* c) {
  const auto lin = [](std::uint8_t v) {
    const double x = v / 255.0;
    return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  const double r = lin(c[0]), g = lin(c[1]), b = lin(c[2]);
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

double Delta(const Lab& x, const Lab& y) {
  return std::sqrt((x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b));
}

// A small deterministic generator for the noise.
struct Lcg {
  std::uint32_t state;
  int Next(int span) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(span));
  }
};

std::uint8_t Clamp(double v) {
  return static_cast<std::uint8_t>(std::min(255.0, std::clamp(v, 0.0, 255.0) + 0.5));
}

void Save(const std::string& name, int w, int h, const std::vector<std::uint8_t>& rgb) {
  if (!WriteFile(name, zrk::tool::EncodeRgbPng(w, h, rgb)))
    std::fprintf(stderr, "cannot write %s\n", name.c_str());
}

// A photograph-like picture: soft blobs of a few hues with fine noise on top.
std::vector<std::uint8_t> Photo(int w, int h, std::uint32_t seed, double hue) {
  Lcg rng{seed};
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = x / static_cast<double>(w), v = y / static_cast<double>(h);
      const double t = 0.5 + 0.5 * std::sin(6.0 * u + 3.0 * v + hue) * std::cos(4.0 * v - 2.0 * u);
      const double r = 255 * (0.5 + 0.5 * std::sin(hue + 2.0 * t));
      const double g = 255 * (0.5 + 0.5 * std::sin(hue + 2.0 * t + 2.1)) * (0.6 + 0.4 * v);
      const double b = 255 * (0.5 + 0.5 * std::sin(hue + 2.0 * t + 4.2)) * (0.6 + 0.4 * u);
      const int n = rng.Next(25) - 12;
      rgb.insert(rgb.end(), {Clamp(r + n), Clamp(g + n), Clamp(b + n)});
    }
  }
  return rgb;
}

int Make(const std::string& dir) {
  const int s = 255;
  std::vector<std::uint8_t> rgb;
  // A two-way gradient: red across, blue down, green along the diagonal.
  for (int y = 0; y < s; ++y) {
    for (int x = 0; x < s; ++x) {
      rgb.insert(rgb.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>((x + y) / 2),
                             static_cast<std::uint8_t>(y)});
    }
  }
  Save(dir + "/gradient.png", s, s, rgb);
  Save(dir + "/photo.png", s, s, Photo(s, s, 7, 0.3));
  // Anti-aliased line art: dark outlines of circles and lines on white, two fill colours.
  rgb.clear();
  for (int y = 0; y < s; ++y) {
    for (int x = 0; x < s; ++x) {
      double r = 250, g = 248, b = 240;
      const double d1 = std::hypot(x - 90.0, y - 100.0), d2 = std::hypot(x - 170.0, y - 150.0);
      if (d1 < 60) r = 230, g = 90, b = 80;
      if (d2 < 55) r = 80, g = 140, b = 220;
      const double line =
          std::min({std::fabs(d1 - 60), std::fabs(d2 - 55), std::fabs((x - y) * 0.7071 + 20)});
      const double ink = std::clamp(1.6 - line, 0.0, 1.0);
      rgb.insert(rgb.end(), {Clamp(r * (1 - ink) + 30 * ink), Clamp(g * (1 - ink) + 25 * ink),
                             Clamp(b * (1 - ink) + 40 * ink)});
    }
  }
  Save(dir + "/lineart.png", s, s, rgb);
  // Pixel art that fits: six colours on the grid in 8 x 8 blocks.
  rgb.clear();
  const std::uint8_t colours[6][3] = {{0, 0, 0},     {255, 255, 255}, {204, 34, 34},
                                      {34, 170, 68}, {255, 204, 0},   {51, 85, 204}};
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int c = ((x / 8) * 3 + (y / 8) * 5 + (x / 8) * (y / 8)) % 6;
      rgb.insert(rgb.end(), {colours[c][0], colours[c][1], colours[c][2]});
    }
  }
  Save(dir + "/pixelart.png", 64, 64, rgb);
  // A dark starfield: faint noise on black, stars with white cores (some blue, some
  // yellow) and three galaxies whose white cores fade through blue to purple.
  {
    Lcg rng{23};
    std::vector<double> f(static_cast<std::size_t>(s) * s * 3);
    for (double& v : f) v = rng.Next(9);
    const auto add = [&](double cx, double cy, double rx, double ry, double r, double g, double b) {
      for (int y = std::max(0, int(cy - 4 * ry)); y < std::min(s, int(cy + 4 * ry) + 1); ++y) {
        for (int x = std::max(0, int(cx - 4 * rx)); x < std::min(s, int(cx + 4 * rx) + 1); ++x) {
          const double d = ((x - cx) / rx) * ((x - cx) / rx) + ((y - cy) / ry) * ((y - cy) / ry);
          const double k = std::exp(-d);
          double* p = &f[(static_cast<std::size_t>(y) * s + x) * 3];
          p[0] += r * k, p[1] += g * k, p[2] += b * k;
        }
      }
    };
    for (int i = 0; i < 260; ++i) {
      const double x = rng.Next(s), y = rng.Next(s), size = 0.5 + rng.Next(10) / 10.0;
      const int tint = rng.Next(3);
      const double r = tint == 1 ? 150 : 255,
                   g = tint == 1   ? 190
                       : tint == 2 ? 230
                                   : 255,
                   b = tint == 2 ? 140 : 255;
      add(x, y, size, size, r * size, g * size, b * size);
    }
    add(70, 80, 22, 9, 60, 50, 140);
    add(70, 80, 4, 2, 255, 250, 245);
    add(180, 170, 14, 14, 90, 40, 120);
    add(180, 170, 3, 3, 255, 255, 255);
    add(200, 50, 8, 4, 40, 60, 150);
    add(200, 50, 2, 1, 250, 250, 255);
    rgb.clear();
    for (double v : f) rgb.push_back(Clamp(v));
    Save(dir + "/starfield.png", s, s, rgb);
  }
  // Nine grey stripes, 0x777777 to 0xFFFFFF: two of them must share an entry.
  rgb.clear();
  for (int y = 0; y < s; ++y) {
    for (int x = 0; x < s; ++x) {
      const auto v = static_cast<std::uint8_t>(0x77 + 0x11 * (x * 9 / s));
      rgb.insert(rgb.end(), {v, v, v});
    }
  }
  Save(dir + "/stripes.png", s, s, rgb);
  // A face: a flat skin tone on the grid, shaded cheeks, dark hair in a gradient, eyes and a
  // mouth, on a blue ground that fades.
  rgb.clear();
  for (int y = 0; y < s; ++y) {
    for (int x = 0; x < s; ++x) {
      double r = 60 + y * 0.3, g = 90 + y * 0.4, b = 200 - y * 0.3;
      const double face = std::hypot((x - 127.0) / 80, (y - 140.0) / 100);
      if (face < 1) r = 238, g = 187, b = 153;
      const double cheek = std::min(std::hypot(x - 85.0, y - 160.0), std::hypot(x - 170.0, y - 160.0));
      if (face < 1 && cheek < 18)
        r = 238 - (18 - cheek) * 0.8, g = 187 - (18 - cheek) * 2.5, b = 153 - (18 - cheek);
      if (face < 1.05 && y < 80 + 0.002 * (x - 127.0) * (x - 127.0))
        r = 70 + y * 0.3, g = 40 + y * 0.2, b = 20;
      if (std::hypot(x - 97.0, y - 125.0) < 8 || std::hypot(x - 157.0, y - 125.0) < 8) r = 30, g = 40, b = 60;
      if (std::fabs(y - 190.0 - 0.004 * (x - 127.0) * (x - 127.0)) < 3 && std::fabs(x - 127.0) < 30)
        r = 190, g = 70, b = 80;
      rgb.insert(rgb.end(), {Clamp(r), Clamp(g), Clamp(b)});
    }
  }
  Save(dir + "/skin.png", s, s, rgb);
  // A ball on a lawn with a black shadow beneath it, under a sky gradient.
  rgb.clear();
  for (int y = 0; y < s; ++y) {
    for (int x = 0; x < s; ++x) {
      double r = 120 + y * 0.4, g = 170 + y * 0.2, b = 250 - y * 0.1;
      if (y > 150) r = 60 + (y - 150) * 0.6 + (x % 7), g = 140 + (y - 150) * 0.5, b = 50 + (x % 5);
      if (std::hypot((x - 130.0) / 60, (y - 200.0) / 14) < 1) r = g = b = 0;
      const double ball = std::hypot(x - 130.0, y - 130.0);
      if (ball < 50) {
        const double light = std::clamp(1.2 - std::hypot(x - 110.0, y - 110.0) / 70, 0.2, 1.0);
        r = 230 * light, g = 60 * light, b = 40 * light;
      }
      rgb.insert(rgb.end(), {Clamp(r), Clamp(g), Clamp(b)});
    }
  }
  Save(dir + "/shadow.png", s, s, rgb);
  // A logo on pure white: an anti-aliased ring with a gradient fill and a lettering bar.
  rgb.clear();
  for (int y = 0; y < s; ++y) {
    for (int x = 0; x < s; ++x) {
      double r = 255, g = 255, b = 255;
      const double d = std::hypot(x - 127.0, y - 110.0);
      if (d < 70) r = 40 + d, g = 90 + d * 1.5, b = 200;
      const double ink = std::clamp(3.5 - std::fabs(d - 72), 0.0, 1.0);
      r = r * (1 - ink) + 20 * ink, g = g * (1 - ink) + 30 * ink, b = b * (1 - ink) + 90 * ink;
      if (y > 200 && y < 215 && x > 40 && x < 215) r = 230 - (x - 40) * 0.5, g = 120, b = 30 + (x - 40) * 0.4;
      rgb.insert(rgb.end(), {Clamp(r), Clamp(g), Clamp(b)});
    }
  }
  Save(dir + "/white.png", s, s, rgb);
  // A cat: brown-grey fur with noise, small green eyes, a pink nose and cheeks, and yellow
  // stars in the corner, small saturated details on a large dull picture.
  {
    Lcg rng{31};
    rgb.clear();
    for (int y = 0; y < s; ++y) {
      for (int x = 0; x < s; ++x) {
        const int n = rng.Next(21) - 10;
        double r = 120 + x * 0.2 + n, g = 105 + y * 0.1 + n, b = 90 + n;
        if (std::hypot((x - 127.0) / 90, (y - 140.0) / 80) > 1)
          r = 70 + n / 2, g = 75 + n / 2, b = 85 + n / 2;
        if (std::hypot((x - 95.0) / 9, (y - 120.0) / 6) < 1 ||
            std::hypot((x - 160.0) / 9, (y - 120.0) / 6) < 1)
          r = 60, g = 200, b = 70;
        if (std::hypot(x - 127.0, y - 150.0) < 5) r = 240, g = 120, b = 150;
        if (std::hypot(x - 85.0, y - 160.0) < 7 || std::hypot(x - 170.0, y - 160.0) < 7)
          r = 230, g = 140, b = 160;
        for (const auto& [sx, sy] : {std::pair{25.0, 25.0}, std::pair{45.0, 15.0}, std::pair{20.0, 50.0}}) {
          if (std::fabs(x - sx) + std::fabs(y - sy) < 5) r = 250, g = 220, b = 40;
        }
        rgb.insert(rgb.end(), {Clamp(r), Clamp(g), Clamp(b)});
      }
    }
    Save(dir + "/details.png", s, s, rgb);
  }
  // A set of three pictures of different hues, which share one palette.
  for (int i = 0; i < 3; ++i)
    Save(dir + "/set" + std::to_string(i + 1) + ".png", s, s, Photo(s, s, 11 + i, 1.9 * i));
  return 0;
}

int Error(int argc, char** argv) {
  std::vector<double> errors;
  for (int i = 0; i + 1 < argc; i += 2) {
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    const std::vector<std::uint8_t> a = LoadRgba(argv[i], w1, h1);
    const std::vector<std::uint8_t> b = LoadRgba(argv[i + 1], w2, h2);
    if (a.empty() || w1 != w2 || h1 != h2) {
      std::fprintf(stderr, "quantize_pictures: %s and %s differ in size\n", argv[i], argv[i + 1]);
      return 1;
    }
    for (std::size_t p = 0; p < a.size(); p += 4) {
      if (a[p + 3] == 0) continue;
      errors.push_back(Delta(Oklab(&a[p]), Oklab(&b[p])));
    }
  }
  if (errors.empty()) return 1;
  double sum = 0;
  for (double e : errors) sum += e;
  std::sort(errors.begin(), errors.end());
  const double p95 = errors[std::min(errors.size() - 1, errors.size() * 95 / 100)];
  // Scaled by 100, as OKLab differences are usually quoted.
  std::printf("%.2f %.2f\n", 100 * sum / static_cast<double>(errors.size()), 100 * p95);
  return 0;
}

// The mean SSIM of the luma of two pictures of one size: 8 x 8 windows every 4 pixels.
double Ssim(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int w, int h) {
  const auto luma = [&](const std::vector<std::uint8_t>& p, int x, int y) {
    const std::uint8_t* c = &p[(static_cast<std::size_t>(y) * w + x) * 4];
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
  };
  const double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
  double total = 0;
  int windows = 0;
  for (int y = 0; y + 8 <= h; y += 4) {
    for (int x = 0; x + 8 <= w; x += 4) {
      double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
      for (int j = 0; j < 8; ++j) {
        for (int i = 0; i < 8; ++i) {
          const double va = luma(a, x + i, y + j), vb = luma(b, x + i, y + j);
          sa += va, sb += vb, saa += va * va, sbb += vb * vb, sab += va * vb;
        }
      }
      const double n = 64, ma = sa / n, mb = sb / n;
      const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
      total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
      ++windows;
    }
  }
  return windows == 0 ? 1 : total / windows;
}

// The share of the pixels of flat source areas whose result is not the result most pixels
// of their source colour have, in %.
double Speckles(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int w, int h) {
  const auto colour = [](const std::vector<std::uint8_t>& p, std::size_t i) {
    return (std::uint32_t{p[4 * i]} << 16) | (std::uint32_t{p[4 * i + 1]} << 8) | p[4 * i + 2];
  };
  std::vector<std::size_t> flat;
  for (int y = 1; y + 1 < h; ++y) {
    for (int x = 1; x + 1 < w; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * w + x;
      bool same = true;
      for (int j = -1; j <= 1 && same; ++j)
        for (int i = -1; i <= 1 && same; ++i)
          same = colour(a, static_cast<std::size_t>((y + j) * w + x + i)) == colour(a, at);
      if (same) flat.push_back(at);
    }
  }
  if (flat.empty()) return 0;
  std::map<std::uint32_t, std::map<std::uint32_t, std::size_t>> shown;
  for (std::size_t at : flat) ++shown[colour(a, at)][colour(b, at)];
  std::size_t off = 0;
  for (const auto& [source, results] : shown) {
    std::size_t most = 0, all = 0;
    for (const auto& [result, count] : results) most = std::max(most, count), all += count;
    off += all - most;
  }
  return 100.0 * static_cast<double>(off) / static_cast<double>(flat.size());
}

int Measure(const std::string& src, const std::string& out) {
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  const std::vector<std::uint8_t> a = LoadRgba(src, w1, h1);
  const std::vector<std::uint8_t> b = LoadRgba(out, w2, h2);
  if (a.empty() || w1 != w2 || h1 != h2) {
    std::fprintf(stderr, "quantize_pictures: %s and %s differ in size\n", src.c_str(), out.c_str());
    return 1;
  }
  std::vector<double> errors;
  for (std::size_t p = 0; p < a.size(); p += 4) errors.push_back(Delta(Oklab(&a[p]), Oklab(&b[p])));
  double sum = 0;
  for (double e : errors) sum += e;
  std::sort(errors.begin(), errors.end());
  const double p95 = errors[std::min(errors.size() - 1, errors.size() * 95 / 100)];
  std::printf("%.2f %.2f %.4f %.2f\n", 100 * sum / static_cast<double>(errors.size()), 100 * p95,
              Ssim(a, b, w1, h1), Speckles(a, b, w1, h1));
  return 0;
}

int Snap(const std::string& in, const std::string& out) {
  int w = 0, h = 0;
  const std::vector<std::uint8_t> rgba = LoadRgba(in, w, h);
  if (rgba.empty()) return 1;
  std::vector<std::uint8_t> rgb;
  for (std::size_t p = 0; p < rgba.size(); p += 4) {
    for (int c = 0; c < 3; ++c) rgb.push_back(static_cast<std::uint8_t>((rgba[p + c] + 8) / 17 * 17));
  }
  Save(out, w, h, rgb);
  return 0;
}

int Remap(const std::string& from, const std::string& in, const std::string& out) {
  int w = 0, h = 0;
  PngPicture palette_png;
  if (LoadRgba(from, w, h, &palette_png).empty() || !palette_png.indexed) return 1;
  const std::vector<std::uint8_t> rgba = LoadRgba(in, w, h);
  if (rgba.empty()) return 1;
  std::vector<Lab> labs;
  for (const Rgb& c : palette_png.palette) {
    const std::uint8_t v[3] = {c.r, c.g, c.b};
    labs.push_back(Oklab(v));
  }
  std::vector<std::uint8_t> rgb;
  for (std::size_t p = 0; p < rgba.size(); p += 4) {
    const Lab x = Oklab(&rgba[p]);
    std::size_t best = 0;
    for (std::size_t k = 1; k < labs.size(); ++k) {
      if (Delta(x, labs[k]) < Delta(x, labs[best])) best = k;
    }
    rgb.insert(rgb.end(),
               {palette_png.palette[best].r, palette_png.palette[best].g, palette_png.palette[best].b});
  }
  Save(out, w, h, rgb);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "make" && argc == 3) return Make(argv[2]);
  if (what == "error" && argc >= 4 && argc % 2 == 0) return Error(argc - 2, argv + 2);
  if (what == "remap" && argc == 5) return Remap(argv[2], argv[3], argv[4]);
  if (what == "measure" && argc == 4) return Measure(argv[2], argv[3]);
  if (what == "snap" && argc == 4) return Snap(argv[2], argv[3]);
  std::fprintf(stderr,
               "usage: quantize_pictures make DIR | error SRC OUT [SRC OUT...] | measure SRC OUT | remap "
               "FROM IN OUT | "
               "snap IN OUT\n");
  return 2;
}
