// Pictures drawn in code and their expected blocks.
#include "support/fixtures.h"

namespace zrk::test {

IndexedImage RandomImage(int width, int height, std::uint32_t seed) {
  IndexedImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::uint8_t& p : image.pixels) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    p = static_cast<std::uint8_t>(state & 15);
  }
  return image;
}

std::vector<std::uint8_t> BlockOf(const IndexedImage& image, int block_width, int block_height) {
  const int row_bytes = (block_width + 7) / 8;
  std::vector<std::uint8_t> block(static_cast<std::size_t>(3) * block_height * row_bytes, 0);
  for (int plane = 0; plane < 3; ++plane) {
    for (int y = 0; y < block_height && y < image.height; ++y) {
      // A block row keeps whole bytes: pixels right of its width inside its last byte stay.
      for (int x = 0; x < row_bytes * 8 && x < image.width; ++x) {
        if (image.At(x, y) >> plane & 1) {
          block[(static_cast<std::size_t>(plane) * block_height + y) * row_bytes + x / 8] |=
              static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
      }
    }
  }
  return block;
}

}  // namespace zrk::test
