// What the IG and PCK formats share: both store three planes of fixed-size rows. A block is
// taken from such a file row by row at computed offsets (a file that ends early is completed
// by one 0xFF, then by repeats of the byte written before), and images are packed into rows.
#pragma once

#include <cstdint>
#include <vector>

#include "base/file_bytes.h"
#include "image/indexed_image.h"

namespace zrk {

// Bytes per stored image row, (width + 7) / 8 as a 16-bit machine computes it: the sum
// wraps and the quotient truncates toward zero, so widths near the top of the range give a
// negative count (no stored bytes).
std::int16_t StoredRowBytes(std::int16_t width);

// Where the rows of a three-plane image lie in its file.
struct PlanarLayout {
  std::int16_t height = 0;        // rows per plane; 0 or less: no rows
  std::int16_t row_bytes = 0;     // bytes per stored row; 0 or less: no bytes
  std::uint8_t edge_mask = 0xFF;  // ANDed into the last stored byte of each row as it is written
  std::uint32_t first_row = 0;    // file offset of row 0 of plane B
  std::uint32_t row_step = 0;     // distance from row r to row r + 1 of one plane
  std::uint32_t plane_step = 0;   // distance from plane p to plane p + 1 at one row
};

// The ranges of the file that a block of any size up to 255 x 255 reads: the first bytes
// of the first rows of each plane.
std::vector<ByteRange> PlanarRanges(const PlanarLayout& layout);

// Appends the block of block_width x block_height (planes B, R, G) taken from `file`.
// Image bytes come from the file; positions outside the image are 0. The first byte the
// file cannot supply is 0xFF; from then on the file is not read again and every image byte
// repeats the byte written just before it in the block (edge mask still applied).
// `Bytes` is std::vector<std::uint8_t> or BlockBytes.
template <class Bytes>
void AppendPlanarBlock(const FileBytes& file, const PlanarLayout& layout, int block_width, int block_height,
                       Bytes& out);

// Whether `image` holds a colour number for each of its width x height pixels.
bool HasAllPixels(const IndexedImage& image);

}  // namespace zrk
