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

// How many position draws the whole search may make before it gives up (each seed counts at
// least one): enough for every subset and seed with the draws retried that crowded screens
// need, and a bound on a file made to make every seed retry.
constexpr std::uint64_t kSeedSearchDraws = std::uint64_t{1} << 23;

// How a search came out.
struct SeedSearch {
  std::optional<SeedMatch> match;  // the first candidate that gives the header's values
  bool stopped = false;            // the draws ran out before every candidate was tried
};

// Replays CheckPlacement and SeedCharacters on the header's values (sizes, bands, given
// positions, motion parameters) for each subset of `drawable` (the larger subsets first)
// and each seed 0..seeds - 1 (all 65536 by default), and returns the first that gives the
// header's positions and seeded motion values. A candidate ends at its first drawn position
// that differs from the header's and is taken; only one that survives is replayed by the
// compiler's own code. At most `draws` positions are drawn in all.
SeedSearch FindSeed(const ResourceHeader& header, unsigned drawable, std::uint32_t seeds = 0x10000,
                    std::uint64_t draws = kSeedSearchDraws);

}  // namespace zrk::tool
