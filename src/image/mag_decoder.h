// Decoding 16-colour MAG images into three-plane pattern blocks.
#pragma once

#include <cstdint>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"
#include "base/resource_set.h"

namespace zrk {

// Opens file.FileName, decodes it into a 640 x 400 page of planes B, R and G, moves the
// image to the left edge and appends the top-left file.Width x file.Height block to `out`.
// Returns 0, or -1 after printing its messages (and then appends nothing).
std::int16_t ConvertMag(const PatternFile& file, FileSystem& fs, Console& console,
                        std::vector<std::uint8_t>& out);

}  // namespace zrk
