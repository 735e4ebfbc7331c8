// The pictures and the error measure of the colour reduction comparison (quantize_compare.sh):
//   quantize_pictures make DIR                  writes the test pictures
//   quantize_pictures error SRC OUT [SRC OUT]   mean and 95th-percentile OKLab error of every
//                                               opaque pixel of OUT against SRC, all pairs together
//   quantize_pictures remap FROM IN OUT         IN mapped to the palette of the palette PNG FROM
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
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
  std::fprintf(stderr,
               "usage: quantize_pictures make DIR | error SRC OUT [SRC OUT...] | remap FROM IN OUT\n");
  return 2;
}
