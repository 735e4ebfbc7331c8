// Character count, time, display bands, given positions and overlaps; characters without
// a position are placed at random.
#pragma once

#include <cstdint>

#include "base/console.h"
#include "base/random_source.h"
#include "base/resource_set.h"

namespace zrk {

// How many positions are drawn for one character before giving up.
constexpr int kMaxPlacementAttempts = 10000;

// Returns 0, or -1 after printing the message of the first failure.
std::int16_t CheckPlacement(ResourceSet& set, RandomSource& random, Console& console);

// -1 when the rectangle of character j overlaps that of another of the first CharNo
// characters, 0 otherwise.
std::int16_t CharsOverlap(const ResourceSet& set, int j);

}  // namespace zrk
