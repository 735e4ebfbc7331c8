// Decoding 16-colour MAG images into three-plane pattern blocks.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/file_bytes.h"
#include "base/file_system.h"
#include "base/resource_set.h"
#include "image/block_bytes.h"

namespace zrk {

// The ranges of a MAG file whose first kMagHeadBytes are held in `head` that the block of
// any size can use: the part of each of the three streams that the lines of the largest block
// can consume.
std::vector<ByteRange> MagRanges(const FileBytes& head);

// Appends the block_width x block_height block of the MAG file held in `file` (named `name`
// in messages) to `out`. Returns 0, or -1 after printing why (and then appends nothing).
// `Bytes` is std::vector<std::uint8_t> or BlockBytes, as for every block writer.
template <class Bytes>
std::int16_t AppendMagBlock(const FileBytes& file, std::string_view name, int block_width, int block_height,
                            Console& console, Bytes& out);

// Reads file.FileName, decodes it into a 640 x 400 page of planes B, R and G, moves the
// image to the left edge and appends the top-left file.Width x file.Height block to `out`.
// Returns 0, or -1 after printing its messages (and then appends nothing).
template <class Bytes>
std::int16_t ConvertMag(const PatternFile& file, FileSystem& fs, Console& console, Bytes& out);

}  // namespace zrk
