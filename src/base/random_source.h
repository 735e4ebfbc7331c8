// The pseudo-random source of placement and motion seeding.
#pragma once

#include <cstdint>

namespace zrk {

// Yields integers 0..32767, one per draw.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual int Next() = 0;
};

// The C standard's example generator: next = next * 1103515245 + 12345 on 32 bits, a draw
// is (next / 65536) % 32768. The same seed always gives the same sequence.
class CRandom final : public RandomSource {
 public:
  explicit CRandom(std::uint32_t seed) : next_(seed) {}
  int Next() override {
    next_ = next_ * 1103515245u + 12345u;
    return static_cast<int>((next_ / 65536u) % 32768u);
  }

 private:
  std::uint32_t next_;
};

// Scales a draw r in 0..32767 to 0..span-1 as span * r / 32768 with 32-bit intermediates.
inline std::int32_t ScaleDraw(std::int32_t span, int r) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(span) * r / 32768);
}

}  // namespace zrk
