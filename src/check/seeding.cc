// Plane exchange and motion seeding: one pattern plane may be moved to the fourth graphics
// plane (with the palette rearranged to match), and every character gets its first step and
// motion time drawn within its first motion parameter set.
#include "check/seeding.h"

#include <algorithm>
#include <cstdlib>

namespace zrk {

namespace {

constexpr std::uint16_t kFourthPlaneSegment = 0xE000;

// Points plane p at the fourth plane and moves every colour with bit p set to the index
// that has bit p cleared and bit 3 set.
void ExchangePlane(ResourceSet& set, int p) {
  set.Header.PlaneTable.PlaneSegment[p] = kFourthPlaneSegment;
  set.Header.PlaneTable.PlaneOffset[p] = 0;
  const int m = 1 << p;
  auto& palette = set.Header.SetPalet.Entry;
  for (int i = 0; i < 8; ++i) {
    if ((i & m) == 0) continue;
    palette[i - m + 8] = palette[i];
    palette[i] = 0;
  }
}

// A draw scaled to 0..254, the random part of a motion value before its mask.
std::uint8_t MotionDraw(RandomSource& random) {
  return static_cast<std::uint8_t>(ScaleDraw(255, random.Next()));
}

// (mask AND q) + add as an 8-bit sum.
std::uint8_t MaskedSum(std::uint8_t mask, std::uint8_t q, std::uint8_t add) {
  return static_cast<std::uint8_t>((mask & q) + add);
}

}  // namespace

void SeedCharacters(ResourceSet& set, RandomSource& random) {
  // The script only stores B, R or G; any other value means no exchange.
  if (set.XChangePlane >= 0 && set.XChangePlane <= 2) ExchangePlane(set, set.XChangePlane);

  const int chars = std::min<int>(set.Header.CharNo, kMaxChars);
  for (int j = 0; j < chars; ++j) {
    CharRecord& c = set.Header.CharRecord[j];
    c.VelocityX = static_cast<std::int8_t>(
        MaskedSum(c.Move1MaskX, MotionDraw(random), static_cast<std::uint8_t>(c.Move1AddX)));
    c.VelocityY = static_cast<std::int8_t>(
        MaskedSum(c.Move1MaskY, MotionDraw(random), static_cast<std::uint8_t>(c.Move1AddY)));
    c.Speed = static_cast<std::uint8_t>(std::abs(int{c.VelocityX}) + std::abs(int{c.VelocityY}));
    c.MoveTimer = MaskedSum(c.Move1TimeMask, MotionDraw(random), c.Move1TimeAdd);
  }
}

}  // namespace zrk
