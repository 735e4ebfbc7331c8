// zrktool disk: the resource file (or any file) put on a PC-98 disk image, and taken off it:
// new, ls, put, get, rm, mkdir and check over HDM, FDI, D88, HDI and NHD images.
#pragma once

#include <string>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"

namespace zrk::tool {

// Runs `zrktool disk` with the arguments after "disk"; returns the exit status.
int RunDisk(const std::vector<std::string>& args, FileSystem& fs, Console& console);

}  // namespace zrk::tool
