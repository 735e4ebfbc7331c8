// Finding the seed a resource file was compiled with: the placement and motion draws of the
// compiler are replayed for every 16-bit seed and every choice of which characters had
// their position drawn, until the header's values come out.
#pragma once

#include <cstdint>
#include <optional>

#include "base/resource_set.h"

namespace zrk::tool {

// A seed that reproduces the header, and the characters (bit j for character j + 1) whose
// positions it draws.
struct SeedMatch {
  std::uint16_t seed = 0;
  unsigned drawn = 0;
};

// The characters among the first CharNo whose position in `header` a draw can give: DispX
// 0..639 and DispY inside the band less the character's height.
unsigned DrawableCharacters(const ResourceHeader& header);

// Replays CheckPlacement and SeedCharacters on the header's values (sizes, bands, given
// positions, motion parameters) for each subset of `drawable` (the larger subsets first)
// and each seed 0..seeds - 1 (all 65536 by default), and returns the first that gives the
// header's positions and seeded motion values. Nothing when none does.
std::optional<SeedMatch> FindSeed(const ResourceHeader& header, unsigned drawable, std::uint32_t seeds = 0x10000);

}  // namespace zrk::tool
