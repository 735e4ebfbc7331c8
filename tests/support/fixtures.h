// Fixtures shared by tests: pictures drawn in code and the pattern blocks that a correct
// conversion of them must give, computed straight from the pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "image/indexed_image.h"

namespace zrk::test {

// A width x height picture of colour numbers 0..15 from a simple seeded generator.
IndexedImage RandomImage(int width, int height, std::uint32_t seed);

// The block of `image` at block_width x block_height: planes B, R, G; a set bit for bit p
// of the colour; pixels outside the image are 0, and image pixels that fall inside the last
// byte of a block row are kept (no mask at the block's own right edge).
std::vector<std::uint8_t> BlockOf(const IndexedImage& image, int block_width, int block_height);

// The C standard's example generator, written out again so that tests can predict the
// compiler's draws without sharing its code.
class ExampleRandom {
 public:
  explicit ExampleRandom(std::uint32_t seed) : next_(seed) {}
  int Next() {
    next_ = next_ * 1103515245u + 12345u;
    return static_cast<int>((next_ >> 16) & 0x7FFF);
  }

 private:
  std::uint32_t next_;
};

}  // namespace zrk::test
