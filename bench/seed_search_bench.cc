// The seed search of zrktool unpack on headers that no seed gives: four characters that may
// all have been drawn and crowd the screen, one character walled off by three others, and a
// free column one pixel wide that makes every seed retry its draws (the search's bound).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "base/resource_set.h"
#include "zrktool/commands/seed_search.h"

namespace zrk::tool {
namespace {

// A header of four characters at the given sizes, bands and positions; the motion values
// are ones that no seed draws.
struct Placed {
  int width, height, min_y, max_y, x, y;
};

ResourceHeader Header(const Placed (&chars)[4]) {
  ResourceSet set;
  InitResourceSet(set);
  ResourceHeader& h = set.Header;
  h.CharNo = 4;
  for (int j = 0; j < 4; ++j) {
    CharRecord& c = h.CharRecord[j];
    c.SizeX = static_cast<std::uint8_t>(chars[j].width);
    c.SizeY = static_cast<std::uint8_t>(chars[j].height);
    c.DispMinY = static_cast<std::int16_t>(chars[j].min_y);
    c.DispMaxY = static_cast<std::int16_t>(chars[j].max_y);
    c.DispX = static_cast<std::int16_t>(chars[j].x);
    c.DispY = static_cast<std::int16_t>(chars[j].y);
    c.VelocityX = 99;
  }
  return h;
}

void RunSearch(benchmark::State& state, const ResourceHeader& header) {
  const unsigned drawable = DrawableCharacters(header);
  for (auto _ : state) {
    const SeedSearch search = FindSeed(header, drawable);
    benchmark::DoNotOptimize(search);
  }
}

void BM_SeedSearchCrowded(benchmark::State& state) {
  RunSearch(state, Header({{255, 90, 0, 400, 0, 0},
                           {255, 90, 0, 400, 300, 0},
                           {255, 90, 0, 400, 0, 200},
                           {255, 90, 0, 400, 300, 200}}));
}
BENCHMARK(BM_SeedSearchCrowded)->Unit(benchmark::kMillisecond);

void BM_SeedSearchWalledOff(benchmark::State& state) {
  RunSearch(state, Header({{8, 8, 100, 200, 300, 120},
                           {255, 120, 48, 400, 0, 90},
                           {255, 120, 48, 400, 262, 90},
                           {255, 120, 48, 400, 524, 90}}));
}
BENCHMARK(BM_SeedSearchWalledOff)->Unit(benchmark::kMillisecond);

void BM_SeedSearchOneFreeColumn(benchmark::State& state) {
  RunSearch(state, Header({{8, 8, 100, 200, 262, 120},
                           {255, 120, 48, 400, 0, 90},
                           {255, 120, 48, 400, 277, 90},
                           {255, 120, 48, 400, 553, 90}}));
}
BENCHMARK(BM_SeedSearchOneFreeColumn)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zrk::tool
