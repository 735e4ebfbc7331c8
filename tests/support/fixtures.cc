// Pictures drawn in code and their expected blocks.
#include "support/fixtures.h"

namespace zrk::test {

// Makes test pictures, works out the plane bits they must convert to, and runs a converter on a
// file held in memory. The pictures come from a xorshift generator, so equal sizes and seeds give
// equal pixels. The expected block is computed from the pixels alone, without any converter, which
// keeps the two sides of a comparison independent.
IndexedImage RandomImage(int width, int height, std::uint32_t seed) {
  IndexedImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  // The + 1 keeps seed 0 from starting at state 0, which the shifts and xors below would never
  // leave.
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
          // The leftmost pixel is the top bit. In a 16 x 8 block, plane 1, y 2, x 9 is byte (1 * 8
          // + 2) * 2 + 1 = 21, mask 0x40. Bit 3 of a colour is never read, so colours 8..15 give
          // the same bits as 0..7.
          block[(static_cast<std::size_t>(plane) * block_height + y) * row_bytes + x / 8] |=
              static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
      }
    }
  }
  return block;
}

}  // namespace zrk::test

#include <gtest/gtest.h>

#include <cstdio>

#include "base/pattern_block.h"
#include "platform/memory_file_system.h"

namespace zrk::test {

Conversion Convert(Converter convert, const std::vector<std::uint8_t>& bytes, int block_width,
                   int block_height, const std::string& stored_as, const std::string& name) {
  MemoryFileSystem fs;
  fs.files[stored_as] = bytes;
  PatternFile file;
  std::snprintf(file.FileName.data(), file.FileName.size(), "%s", name.c_str());
  file.Width = static_cast<std::uint8_t>(block_width);
  file.Height = static_cast<std::uint8_t>(block_height);
  BufferConsole console;
  // The guard byte shows whether a converter appends to the vector or overwrites what was there;
  // it is left out of the returned block.
  std::vector<std::uint8_t> out = {0xEE};
  Conversion c;
  c.status = convert(file, fs, console, out);
  EXPECT_EQ(out.front(), 0xEE);
  const std::size_t block_size = c.status == 0 ? static_cast<std::size_t>(BlockSize(block_width, block_height)) : 0;
  EXPECT_EQ(out.size(), 1 + block_size);
  c.block.assign(out.begin() + 1, out.end());
  c.out = console.out;
  c.err = console.err;
  return c;
}

}  // namespace zrk::test
