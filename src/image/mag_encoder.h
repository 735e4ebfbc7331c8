// Writing 16-colour MAG images.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "image/indexed_image.h"

namespace zrk {

// One palette entry with 8-bit components.
struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
};

// The bytes of a MAG file of `image` (colour numbers 0..15) whose left edge is x1 (any
// value 0..639 - width + 1) and top edge y1: signature, comment ended by 0x1A, header,
// palette, flag A, flag B and pixel streams. A unit is copied from the nearest of the
// fifteen positions that matches it, and stored as literal pixels otherwise.
std::vector<std::uint8_t> EncodeMag(const IndexedImage& image, const std::array<Rgb, 16>& palette,
                                    int x1, int y1 = 0, std::string_view comment = "zrkmake");

}  // namespace zrk
