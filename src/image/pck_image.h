// PCK images: a 4-byte binary header (width, height) and rows stored plane-interleaved.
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

// Reads the width and height from the first four bytes of `in`; always returns 0.
std::int16_t ProbePckHeader(ByteStream& in, std::int16_t& width, std::int16_t& height, Console& console);

// The bytes at the start of a PCK file that hold its header.
constexpr std::uint64_t kPckHeadBytes = 4;

// The ranges of a PCK file whose header is held in `head` that a block can use.
std::vector<ByteRange> PckRanges(const FileBytes& head);

// Appends the block_width x block_height block of the PCK file held in `file` to `out`.
// `Bytes` is std::vector<std::uint8_t> or BlockBytes, as for every block writer.
template <class Bytes>
void AppendPckBlock(const FileBytes& file, int block_width, int block_height, Bytes& out);

// Reads file.FileName and appends its block of file.Width x file.Height to `out`.
// Returns 0, or -1 after printing its message (and then appends nothing).
template <class Bytes>
std::int16_t ConvertPck(const PatternFile& file, FileSystem& fs, Console& console, Bytes& out);

// The bytes of a PCK file holding the low three bits of every pixel of `image`.
std::vector<std::uint8_t> EncodePck(const IndexedImage& image);

}  // namespace zrk
