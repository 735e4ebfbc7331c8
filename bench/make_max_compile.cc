// Writes a maximal compile for whole-process timing: four characters, eight pattern files
// of the three formats, and a pattern area of 32760 of the 32768 bytes (max.zrc). Beside it
// two one-character compiles that differ only in their image, for the cost of the MAG
// decoder: a 255 x 255 MAG image (mag255.zrc, m255.mag) and an 8 x 8 PCK (pck8.zrc, s8.pck).
//   make_max_compile OUTPUT_FOLDER
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/file_system.h"
#include "image/ig_image.h"
#include "image/mag_encoder.h"
#include "image/pck_image.h"
#include "platform/real_file_system.h"

namespace {

zrk::IndexedImage Picture(int w, int h, int seed) {
  zrk::IndexedImage image;
  image.width = w;
  image.height = h;
  image.pixels.resize(static_cast<std::size_t>(w) * h);
  // Stripes and noise, so that the MAG encoder finds copies and literals alike.
  std::uint32_t state = static_cast<std::uint32_t>(seed) * 2654435761u + 7;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      state = state * 1664525u + 1013904223u;
      int colour = ((x + seed) / 6 + y / 9) % 16;
      if ((state >> 28) == 0) colour = static_cast<int>(state >> 8) & 15;
      image.pixels[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(colour);
    }
  }
  return image;
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  zrk::RealFileSystem fs;
  return zrk::WriteWholeFile(fs, path, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_max_compile OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  std::array<zrk::Rgb, 16> palette{};
  for (int i = 0; i < 16; ++i) palette[i] = {static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 16), 128};
  // Characters 1, 2 and 4 are 120 x 100 (4500-byte blocks), character 3 is 96 x 80 (2880).
  struct File {
    const char* name;
    int w, h;
  } files[8] = {{"p1.mag", 120, 100}, {"p2.pck", 120, 100}, {"p3.i_g", 120, 100}, {"p4.mag", 120, 100},
                {"p5.pck", 96, 80},   {"p6.i_g", 96, 80},   {"p7.mag", 120, 100}, {"p8.pck", 120, 100}};
  bool ok = true;
  std::string script = "CharNo=4\nTime=300\nSetPalet=p1.mag\nXChangePlane=G\n";
  for (int i = 0; i < 8; ++i) {
    zrk::IndexedImage image = Picture(files[i].w, files[i].h, i);
    const std::string name = files[i].name;
    std::vector<std::uint8_t> bytes = name.ends_with(".mag")   ? zrk::EncodeMag(image, palette, i)
                                      : name.ends_with(".pck") ? zrk::EncodePck(image)
                                                               : zrk::EncodeIg(image);
    ok = ok && Write(dir + name, bytes);
    script += "FileName" + std::to_string(i + 1) + "=" + name + "\n";
  }
  for (int c = 1; c <= 4; ++c) {
    script += "Char" + std::to_string(c) + "Pattern1=FileName" + std::to_string(2 * c - 1) + "\n";
    script += "Char" + std::to_string(c) + "Pattern2=FileName" + std::to_string(2 * c) + "\n";
  }
  ok = ok && Write(dir + "max.zrc", std::vector<std::uint8_t>(script.begin(), script.end()));
  ok = ok && Write(dir + "m255.mag", zrk::EncodeMag(Picture(255, 255, 9), palette, 0));
  ok = ok && Write(dir + "s8.pck", zrk::EncodePck(Picture(8, 8, 10)));
  for (const auto& [zrc, image] : {std::pair<std::string, std::string>{"mag255.zrc", "m255.mag"}, {"pck8.zrc", "s8.pck"}}) {
    const std::string one = "CharNo=1\nFileName1=" + image + "\nChar1Pattern1=FileName1\n";
    ok = ok && Write(dir + zrc, std::vector<std::uint8_t>(one.begin(), one.end()));
  }
  if (!ok) {
    std::fprintf(stderr, "make_max_compile: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
