// A picture as colour numbers, one byte per pixel, rows top first; the common form in
// which tests and tools build images before writing them in one of the three formats.
#pragma once

#include <cstdint>
#include <vector>

namespace zrk {

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height colour numbers 0..15

  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

}  // namespace zrk
