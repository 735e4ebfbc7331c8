// Colour numbers and the three bit planes of a pattern block: plane B holds bit 0 of each
// colour number, R bit 1 and G bit 2, eight pixels to a byte with the leftmost pixel in the
// top bit. The IG and PCK writers, the MAG decoder and the pictures that zrktool makes of
// blocks all convert through these routines.
#pragma once

#include <array>
#include <cstdint>

namespace zrk {

// The plane bytes of eight pixels held in one word: B in bits 0-7, R in 8-15, G in 16-23.
using PlaneBytes = std::uint32_t;

namespace pixel_planes_detail {

// For a pixel pair byte (the first pixel's colour number in the high nibble, as MAG stores
// pixels), the pair's two bits of each plane: the first pixel's in bit 1 and the second's
// in bit 0 of byte 0 (B), 1 (R) and 2 (G).
constexpr std::array<std::uint32_t, 256> MakePairBits() {
  std::array<std::uint32_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    std::uint32_t bits = 0;
    for (int plane = 0; plane < 3; ++plane) {
      const std::uint32_t first = (static_cast<std::uint32_t>(v) >> (4 + plane)) & 1;
      const std::uint32_t second = (static_cast<std::uint32_t>(v) >> plane) & 1;
      bits |= ((first << 1) | second) << (8 * plane);
    }
    table[v] = bits;
  }
  return table;
}
inline constexpr std::array<std::uint32_t, 256> kPairBits = MakePairBits();

// Bit 0 of each byte of a word.
inline constexpr std::uint64_t kLowBits = 0x0101010101010101u;

// Eight bytes as a word, the first in the lowest byte whatever the machine's byte order.
inline std::uint64_t LoadEight(const std::uint8_t* p) {
  std::uint64_t w = 0;
  for (int i = 0; i < 8; ++i) w |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return w;
}

inline void StoreEight(std::uint8_t* p, std::uint64_t w) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(w >> (8 * i));
}

// Bit 0 of each of the eight bytes of `bits` gathered into one byte, the first byte's bit on
// top: the product places byte i's bit at bit 63 - i, and no two partial products meet.
inline std::uint32_t GatherLowBits(std::uint64_t bits) {
  return static_cast<std::uint32_t>(((bits & kLowBits) * 0x8040201008040201u) >> 56);
}

// The inverse: bit 7 - i of `byte` into bit 0 of byte i. Each byte keeps one bit of the
// repeated value; adding 0x7F carries it to bit 7 without reaching the next byte.
inline std::uint64_t SpreadBits(std::uint32_t byte) {
  const std::uint64_t kept = (static_cast<std::uint64_t>(byte & 0xFF) * kLowBits) & 0x0102040810204080u;
  return ((kept + 0x7F7F7F7F7F7F7F7Fu) >> 7) & kLowBits;
}

}  // namespace pixel_planes_detail

// The plane bits of a pixel pair byte (first pixel in the high nibble): in each plane byte,
// bit 1 for the first pixel and bit 0 for the second.
inline std::uint32_t PairPlaneBits(std::uint8_t pair) { return pixel_planes_detail::kPairBits[pair]; }

// The plane bytes of eight pixels stored as four pixel pair bytes.
inline PlaneBytes PlanesOfPairs(const std::uint8_t* pairs) {
  return (PairPlaneBits(pairs[0]) << 6) | (PairPlaneBits(pairs[1]) << 4) | (PairPlaneBits(pairs[2]) << 2) |
         PairPlaneBits(pairs[3]);
}

// The plane bytes of eight colour numbers, one a byte (bits above bit 2 are ignored).
inline PlaneBytes PlanesOfColours(const std::uint8_t* colours) {
  using namespace pixel_planes_detail;
  const std::uint64_t w = LoadEight(colours);
  return GatherLowBits(w) | (GatherLowBits(w >> 1) << 8) | (GatherLowBits(w >> 2) << 16);
}

// The eight colour numbers (0..7) of three plane bytes.
inline void ColoursOfPlanes(PlaneBytes planes, std::uint8_t* colours) {
  using namespace pixel_planes_detail;
  StoreEight(colours, SpreadBits(planes) | (SpreadBits(planes >> 8) << 1) | (SpreadBits(planes >> 16) << 2));
}

// Packs `width` colour numbers into (width + 7) / 8 bytes of each plane row; bits right of
// the last pixel are 0.
void PackPlaneRows(const std::uint8_t* colours, int width, std::uint8_t* plane_b, std::uint8_t* plane_r,
                   std::uint8_t* plane_g);

// Unpacks `width` colour numbers (0..7) from one row of each plane.
void UnpackPlaneRows(const std::uint8_t* plane_b, const std::uint8_t* plane_r, const std::uint8_t* plane_g,
                     int width, std::uint8_t* colours);

}  // namespace zrk
