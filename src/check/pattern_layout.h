// Places the pattern blocks of the used files in the pattern area.
#pragma once

#include <cstdint>

#include "base/resource_set.h"

namespace zrk {

// Returns 0 when the pattern area fits in 32768 bytes, -1 otherwise; prints nothing.
std::int16_t LayoutPatternArea(ResourceSet& set);

}  // namespace zrk
