// Small images made with the project's own writers, for the fuzz targets' fixed files and
// for the seed corpus.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "image/indexed_image.h"
#include "image/mag_encoder.h"
#include "image/mag_header.h"

namespace zrk::fuzz {

// A width x height picture: `kind` 0 gives noise from a seeded generator (few repeats),
// 1 stripes and blocks (many repeats, so that MAG copies are used), 2 a single colour.
inline IndexedImage Picture(int width, int height, int kind, std::uint32_t seed) {
  IndexedImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  std::uint32_t next = seed;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t colour = 0;
      if (kind == 0) {
        next = next * 1103515245u + 12345u;
        colour = static_cast<std::uint8_t>((next >> 16) & 15);
      } else if (kind == 1) {
        colour = static_cast<std::uint8_t>(((x / 3) ^ (y / 5) ^ seed) & 15);
      } else {
        colour = static_cast<std::uint8_t>(seed & 15);
      }
      image.pixels[static_cast<std::size_t>(y) * width + x] = colour;
    }
  }
  return image;
}

// A palette with distinct components in every entry.
inline std::array<Rgb, 16> TestPalette() {
  std::array<Rgb, 16> p{};
  for (int i = 0; i < 16; ++i) {
    p[i] = {static_cast<std::uint8_t>(i * 17), static_cast<std::uint8_t>(255 - i * 16),
            static_cast<std::uint8_t>((i * 37) & 0xFF)};
  }
  return p;
}

// The same MAG file marked as a 256-colour image (bit 7 of the screen mode byte).
inline std::vector<std::uint8_t> As256Colours(std::vector<std::uint8_t> mag) {
  for (std::size_t i = 8; i < mag.size(); ++i) {
    if (mag[i] == 0x1A) {
      if (i + 4 < mag.size()) mag[i + 4] |= 0x80;
      break;
    }
  }
  return mag;
}

// The MAG files that script lines may name in "SetPalet=": a good one, a 256-colour one,
// one cut inside its header, and one that is not MAG at all.
inline std::map<std::string, std::vector<std::uint8_t>> PaletteFiles() {
  std::vector<std::uint8_t> good = EncodeMag(Picture(16, 8, 1, 3), TestPalette(), 5);
  std::map<std::string, std::vector<std::uint8_t>> files;
  files["room.mag"] = good;
  files["wide.mag"] = As256Colours(good);
  files["cut.mag"] =
      std::vector<std::uint8_t>(good.begin(), good.begin() + std::min<std::size_t>(good.size(), 40));
  files["text.mag"] = {'M', 'A', 'K', 'I', '0', '1', ' ', ' ', 0x1A};
  return files;
}

}  // namespace zrk::fuzz
