// Writes the resource file: the header, then one pattern block per used pattern file.
#pragma once

#include <cstdint>
#include <string>

#include "base/console.h"
#include "base/file_system.h"
#include "base/resource_set.h"

namespace zrk {

// Writes the resource file named after `script`. Returns 0, or -1 after printing why;
// on failure an existing file of that name is left as it was.
std::int16_t WriteResourceFile(const ResourceSet& set, const std::string& script, FileSystem& fs,
                               Console& console);

}  // namespace zrk
