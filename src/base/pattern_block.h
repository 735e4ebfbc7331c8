// Sizes of pattern blocks: three planes (B, R, G) of Height rows, each row
// (Width + 7) / 8 bytes, most significant bit leftmost.
#pragma once

#include <cstdint>

namespace zrk {

// Bytes per block row for a width in pixels.
constexpr std::int32_t BlockRowBytes(std::int32_t width) { return (width + 7) / 8; }

// Bytes of a whole block.
constexpr std::int32_t BlockSize(std::int32_t width, std::int32_t height) {
  return 3 * height * BlockRowBytes(width);
}

}  // namespace zrk
