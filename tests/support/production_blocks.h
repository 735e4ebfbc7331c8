// The one place where the checks against the reference decoders call the image converters
// of the compiler, so that a change of the converters' calling convention is adapted here.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "support/reference_decoders.h"

namespace zrk::test {

// What a converter made of a file: its result and every byte it appended.
struct ProducedBlock {
  std::int16_t status = 0;
  std::vector<std::uint8_t> appended;
};

// Converts `file` as an image of `format` into a block_width x block_height block (both
// 0..255) with the compiler's own converter.
ProducedBlock ProductionBlock(reference::ImageFormat format, std::span<const std::uint8_t> file,
                              int block_width, int block_height);

}  // namespace zrk::test
