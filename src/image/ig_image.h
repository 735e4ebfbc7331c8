// IG images: a 16-byte text header (signature, width, height) and the B, R and G planes
// one after the other.
#pragma once

#include <cstdint>
#include <vector>

#include "base/byte_stream.h"
#include "base/console.h"
#include "base/file_bytes.h"
#include "base/file_system.h"
#include "base/resource_set.h"
#include "image/block_bytes.h"
#include "image/indexed_image.h"

namespace zrk {

// Checks the header read from the start of `in`; on success stores the width and height
// and returns 0, otherwise prints the header message and returns -1.
std::int16_t ProbeIgHeader(ByteStream& in, std::int16_t& width, std::int16_t& height, Console& console);

// The bytes at the start of an IG file that hold its header.
constexpr std::uint64_t kIgHeadBytes = 16;

// The ranges of an IG file whose header is held in `head` that a block can use.
std::vector<ByteRange> IgRanges(const FileBytes& head);

// Appends the block_width x block_height block of the IG file held in `file` to `out`.
// Returns 0, or -1 after printing the header message (and then appends nothing).
// `Bytes` is std::vector<std::uint8_t> or BlockBytes, as for every block writer.
template <class Bytes>
std::int16_t AppendIgBlock(const FileBytes& file, int block_width, int block_height, Console& console, Bytes& out);

// Reads file.FileName and appends its block of file.Width x file.Height to `out`.
// Returns 0, or -1 after printing its message (and then appends nothing).
template <class Bytes>
std::int16_t ConvertIg(const PatternFile& file, FileSystem& fs, Console& console, Bytes& out);

// The bytes of an IG file holding the low three bits of every pixel of `image`.
std::vector<std::uint8_t> EncodeIg(const IndexedImage& image);

}  // namespace zrk
