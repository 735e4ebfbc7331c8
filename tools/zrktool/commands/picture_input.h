// Reading a PNG picture given on the command line, with the error line for every way it
// can fail.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/console.h"
#include "base/file_system.h"
#include "zrktool/png/png_io.h"

namespace zrk::tool {

// The largest picture side that converts into a block.
inline constexpr int kMaxPictureSide = 255;

// Reads and decodes the PNG `name`. Returns the exit status after printing the error line
// when it cannot be read, is no PNG, is faulty or larger than 255 x 255.
std::optional<int> LoadPicture(std::string_view command, const std::string& name, FileSystem& fs,
                               Console& console, PngPicture& picture);

}  // namespace zrk::tool
