// zrktool palette: a palette from any source that convert --palette takes, as text and
// as a swatch.
#pragma once

#include <string>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"

namespace zrk::tool {

// Runs `zrktool palette` with the arguments after "palette"; returns the exit status.
int RunPalette(const std::vector<std::string>& args, FileSystem& fs, Console& console);

}  // namespace zrk::tool
