// Reads a script file line by line, strips blanks and comments and applies each line.
#pragma once

#include <cstdint>
#include <string>

#include "base/console.h"
#include "base/file_system.h"
#include "base/resource_set.h"
#include "script/script_lexer.h"

namespace zrk {

// Returns 0 when the whole script was read and applied, -1 after printing why not.
std::int16_t ReadScript(ResourceSet& set, const std::string& script, FileSystem& fs, Console& console);

}  // namespace zrk
