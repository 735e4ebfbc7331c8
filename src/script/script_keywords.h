// Interprets one stripped script line as one assignment to the resource set.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/console.h"
#include "base/file_system.h"
#include "base/resource_set.h"

namespace zrk {

// Applies `line` (no blanks, comment or line end left; it ends at the view's end).
// Returns 0 when applied, -1 for a syntax error, -2 for a bad value.
std::int16_t ApplyScriptLine(ResourceSet& set, std::string_view line, FileSystem& fs, Console& console);

}  // namespace zrk
