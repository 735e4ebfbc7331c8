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

#include <algorithm>
#include <string>

#include "base/console.h"
#include "base/random_source.h"
#include "base/file_system.h"
#include "base/resource_set.h"

namespace zrk::test {

// One of the converters of an image file into a pattern block.
using Converter = std::int16_t (*)(const PatternFile&, FileSystem&, Console&, std::vector<std::uint8_t>&);

// What a converter did: its result, the bytes it appended and its console text.
struct Conversion {
  std::int16_t status = 0;
  std::vector<std::uint8_t> block;
  std::string out;
  std::string err;
};

// Stores `bytes` in memory as `stored_as`, converts the file named `name` at
// block_width x block_height behind one byte that must stay untouched, and checks that
// exactly one block was appended on success and nothing on failure.
Conversion Convert(Converter convert, const std::vector<std::uint8_t>& bytes, int block_width,
                   int block_height, const std::string& stored_as, const std::string& name);

// Returns the scripted draws in turn (repeating the last one) and counts the calls.
class ScriptedRandom final : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<int> draws) : draws_(std::move(draws)) {}
  int Next() override {
    int r = draws_[std::min(used, draws_.size() - 1)];
    ++used;
    return r;
  }
  std::size_t used = 0;

 private:
  std::vector<int> draws_;
};

}  // namespace zrk::test
