// Plane exchange and the first motion of every character.
#pragma once

#include "base/random_source.h"
#include "base/resource_set.h"

namespace zrk {

// Applies XChangePlane to the plane table and SetPalet, and seeds VelocityX, VelocityY,
// Speed and MoveTimer of the first CharNo characters (three draws each).
void SeedCharacters(ResourceSet& set, RandomSource& random);

}  // namespace zrk
