// Writing the tool's outputs: the whole file goes to a temporary file that replaces the
// target only when every byte was written, so a failure leaves no partial output; "-" is
// standard output.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"

#include "base/file_system.h"

namespace zrk::tool {

// The output name that stands for standard output.
inline constexpr char kStandardOutput[] = "-";

// Writes an encoded PNG as `output` (standard output for "-") and returns the command's
// exit status: an empty `png` (encoding failed) or a failed write prints its error line.
int WritePngOutput(FileSystem& fs, Console& console, std::string_view command, const std::string& output,
                   const std::vector<std::uint8_t>& png);

}  // namespace zrk::tool
