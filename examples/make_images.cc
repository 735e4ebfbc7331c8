// Draws the pictures of the bundled example in code and writes them in the three image
// formats with the project's own writers. Run once to refresh the committed images:
//   make_example_images OUTPUT_FOLDER
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "image/ig_image.h"
#include "image/indexed_image.h"
#include "image/mag_encoder.h"
#include "image/pck_image.h"
#include "platform/real_file_system.h"

namespace {

using zrk::IndexedImage;

// Colour numbers of the example (with the default palette: 1 blue, 2 red, 3 magenta,
// 4 green, 5 cyan, 6 yellow, 7 white).
enum : std::uint8_t { kClear = 0, kBlue = 1, kRed = 2, kMagenta = 3, kGreen = 4, kCyan = 5, kYellow = 6, kWhite = 7 };

IndexedImage Blank(int w, int h) {
  IndexedImage image;
  image.width = w;
  image.height = h;
  image.pixels.assign(static_cast<std::size_t>(w) * h, kClear);
  return image;
}

void Set(IndexedImage& image, int x, int y, std::uint8_t colour) {
  if (x >= 0 && y >= 0 && x < image.width && y < image.height) image.pixels[static_cast<std::size_t>(y) * image.width + x] = colour;
}

// Whether (x, y) lies inside the ellipse centred at (cx, cy) with radii rx, ry.
bool InEllipse(double x, double y, double cx, double cy, double rx, double ry) {
  double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// A fish swimming left, its tail up (frame 0) or down (frame 1).
IndexedImage Fish(int frame) {
  IndexedImage image = Blank(44, 22);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (InEllipse(x + 0.5, y + 0.5, 17, 11, 15, 8)) Set(image, x, y, (x / 4 + y / 5) % 2 ? kCyan : kBlue);
      // The tail: a triangle behind the body, bent by the frame.
      int tx = x - 30, ty = y - 11 + (frame ? 2 : -2);
      if (tx >= 0 && tx < 13 && std::abs(ty) <= tx * 9 / 12) Set(image, x, y, kMagenta);
    }
  }
  for (int y = 8; y < 11; ++y)
    for (int x = 7; x < 10; ++x) Set(image, x, y, kWhite);
  Set(image, 8, 9, kClear);
  return image;
}

// A shaded ball with a highlight.
IndexedImage Orb() {
  IndexedImage image = Blank(30, 30);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (!InEllipse(x + 0.5, y + 0.5, 15, 15, 14.5, 14.5)) continue;
      double light = std::hypot(x - 10.0, y - 10.0);
      Set(image, x, y, light < 4 ? kWhite : light < 11 ? kYellow : kRed);
    }
  }
  return image;
}

// A five-pointed star turned by `turn` of a point's angle.
IndexedImage Star(double turn) {
  IndexedImage image = Blank(37, 37);
  const double pi = 3.14159265358979;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      double dx = x + 0.5 - 18.5, dy = y + 0.5 - 18.5;
      double r = std::hypot(dx, dy);
      double a = std::atan2(dy, dx) + turn * 2 * pi / 5;
      // The star's edge, between the inner and the outer radius, five times around.
      double phase = std::fmod(std::fabs(a * 5 / (2 * pi)) + 100.0, 1.0);
      double edge = 7 + 11 * std::fabs(phase - 0.5) * 2;
      if (r <= edge) Set(image, x, y, r < 5 ? kWhite : kYellow);
    }
  }
  return image;
}

// A ghost with a wavy hem; frame 1 looks the other way.
IndexedImage Ghost(int frame) {
  IndexedImage image = Blank(28, 34);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      bool head = InEllipse(x + 0.5, y + 0.5, 14, 13, 13.5, 13);
      bool body = y >= 13 && x >= 1 && x < 27 && y < 30 + static_cast<int>(3 * std::sin((x + frame * 3) * 0.9));
      if (head || body) Set(image, x, y, kGreen);
    }
  }
  int look = frame ? 2 : -2;
  for (int eye : {9, 19}) {
    for (int y = 9; y < 15; ++y)
      for (int x = eye - 2; x < eye + 2; ++x) Set(image, x, y, kWhite);
    Set(image, eye + look / 2, 12, kBlue);
    Set(image, eye + look / 2, 13, kBlue);
  }
  return image;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  zrk::RealFileSystem fs;
  return zrk::WriteWholeFile(fs, path, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_example_images OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  // The MAG palette: a night-sea palette whose first eight entries the script imports.
  std::array<zrk::Rgb, 16> palette{};
  const std::uint8_t rgb[16][3] = {{0, 0, 32},     {32, 96, 255},  {255, 64, 48},  {200, 64, 224},
                                   {64, 224, 96},  {96, 224, 240}, {255, 224, 64}, {255, 255, 255},
                                   {0, 0, 0},      {0, 0, 192},    {0, 192, 0},    {0, 192, 192},
                                   {192, 0, 0},    {192, 0, 192},  {192, 192, 0},  {192, 192, 192}};
  for (int i = 0; i < 16; ++i) palette[i] = {rgb[i][0], rgb[i][1], rgb[i][2]};

  bool ok = WriteFile(dir + "fish1.pck", zrk::EncodePck(Fish(0))) &&
            WriteFile(dir + "fish2.pck", zrk::EncodePck(Fish(1))) &&
            WriteFile(dir + "orb.mag", zrk::EncodeMag(Orb(), palette, 5)) &&
            WriteFile(dir + "star1.i_g", zrk::EncodeIg(Star(0))) &&
            WriteFile(dir + "star2.i_g", zrk::EncodeIg(Star(0.5))) &&
            WriteFile(dir + "ghost1.mag", zrk::EncodeMag(Ghost(0), palette, 3)) &&
            WriteFile(dir + "ghost2.pck", zrk::EncodePck(Ghost(1)));
  if (!ok) {
    std::fprintf(stderr, "make_example_images: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
