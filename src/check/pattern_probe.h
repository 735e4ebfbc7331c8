// The first check after the script: probe every named image file for its size, validate
// each character's two patterns and give it the size of the larger one.
#pragma once

#include <cstdint>

#include "base/console.h"
#include "base/file_system.h"
#include "base/resource_set.h"

namespace zrk {

// Returns 0, or -1 after printing the message of the first failure.
std::int16_t ProbePatternFiles(ResourceSet& set, FileSystem& fs, Console& console);

}  // namespace zrk
