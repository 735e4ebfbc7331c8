// The packing of pixels into plane bytes, each way it can be done: the routines in use (a
// 64-bit multiply for colour numbers one a byte, a table per pixel pair byte for MAG pixels)
// beside the other way for each input, on 32 KB of random pixels; and the 4-pixel units of
// the MAG decoder both ways.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/pixel_planes.h"

namespace zrk {
namespace {

std::vector<std::uint8_t> RandomBytes(std::size_t n, std::uint8_t mask) {
  std::vector<std::uint8_t> bytes(n);
  std::uint32_t state = 2463534242u;
  for (std::uint8_t& b : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    b = static_cast<std::uint8_t>(state & mask);
  }
  return bytes;
}

// Colour numbers through the pixel pair table: two colour numbers make the pair byte.
PlaneBytes PlanesOfColoursByPairs(const std::uint8_t* c) {
  std::uint8_t pairs[4];
  for (int k = 0; k < 4; ++k) pairs[k] = static_cast<std::uint8_t>(((c[2 * k] & 15) << 4) | (c[2 * k + 1] & 15));
  return PlanesOfPairs(pairs);
}

// Pixel pair bytes through multiplies: bit p of each nibble, four bits apart, is folded
// into pairs of bits a byte apart, and a multiply gathers the four pairs.
PlaneBytes PlanesOfPairsByMultiply(const std::uint8_t* pairs) {
  const std::uint32_t w = (static_cast<std::uint32_t>(pairs[0]) << 24) | (static_cast<std::uint32_t>(pairs[1]) << 16) |
                          (static_cast<std::uint32_t>(pairs[2]) << 8) | pairs[3];
  PlaneBytes planes = 0;
  for (int p = 0; p < 3; ++p) {
    const std::uint32_t x = (w >> p) & 0x11111111u;
    const std::uint32_t y = (x | (x >> 3)) & 0x03030303u;
    planes |= ((y * 0x41041u) >> 18 & 0xFFu) << (8 * p);
  }
  return planes;
}

// The MAG decoder converts one 4-pixel unit (two pixel pair bytes) at a time, into the
// nibbles of the planes: by the pair table, or by the same folding as above.
std::uint32_t UnitByTable(const std::uint8_t* pairs) { return (PairPlaneBits(pairs[0]) << 2) | PairPlaneBits(pairs[1]); }
std::uint32_t UnitByMultiply(const std::uint8_t* pairs) {
  const std::uint32_t w = (static_cast<std::uint32_t>(pairs[0]) << 8) | pairs[1];
  std::uint32_t unit = 0;
  for (int p = 0; p < 3; ++p) {
    const std::uint32_t x = (w >> p) & 0x1111u;
    const std::uint32_t y = (x | (x >> 3)) & 0x0303u;
    unit |= ((y | (y >> 6)) & 0x0Fu) << (8 * p);
  }
  return unit;
}

template <std::uint32_t (*kUnit)(const std::uint8_t*)>
void Units(benchmark::State& state) {
  const std::vector<std::uint8_t> pixels = RandomBytes(32768, 0xFF);
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 2 <= pixels.size(); i += 2) sum += kUnit(pixels.data() + i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 32768);
}
void BM_UnitsByTable(benchmark::State& state) { Units<UnitByTable>(state); }
void BM_UnitsByMultiply(benchmark::State& state) { Units<UnitByMultiply>(state); }

template <PlaneBytes (*kPack)(const std::uint8_t*)>
void Pack(benchmark::State& state, std::uint8_t mask) {
  const std::vector<std::uint8_t> pixels = RandomBytes(32768, mask);
  for (auto _ : state) {
    PlaneBytes sum = 0;
    for (std::size_t i = 0; i + 8 <= pixels.size(); i += 8) sum += kPack(pixels.data() + i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 32768);
}

void BM_ColoursByMultiply(benchmark::State& state) { Pack<PlanesOfColours>(state, 15); }
void BM_ColoursByPairTable(benchmark::State& state) { Pack<PlanesOfColoursByPairs>(state, 15); }
void BM_PairsByTable(benchmark::State& state) { Pack<PlanesOfPairs>(state, 0xFF); }
void BM_PairsByMultiply(benchmark::State& state) { Pack<PlanesOfPairsByMultiply>(state, 0xFF); }

// The alternatives give the same bytes, or the comparison means nothing.
bool SameResults() {
  const std::vector<std::uint8_t> colours = RandomBytes(4096, 15);
  const std::vector<std::uint8_t> pairs = RandomBytes(4096, 0xFF);
  for (std::size_t i = 0; i < 4096; i += 8) {
    if (PlanesOfColours(&colours[i]) != PlanesOfColoursByPairs(&colours[i])) return false;
    if (PlanesOfPairs(&pairs[i]) != PlanesOfPairsByMultiply(&pairs[i])) return false;
    if (UnitByTable(&pairs[i]) != UnitByMultiply(&pairs[i])) return false;
  }
  return true;
}
const bool kSame = [] {
  if (!SameResults()) std::abort();
  return true;
}();

BENCHMARK(BM_ColoursByMultiply);
BENCHMARK(BM_ColoursByPairTable);
BENCHMARK(BM_PairsByTable);
BENCHMARK(BM_PairsByMultiply);
BENCHMARK(BM_UnitsByTable);
BENCHMARK(BM_UnitsByMultiply);

}  // namespace
}  // namespace zrk
