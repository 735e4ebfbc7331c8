// Pattern blocks from files of three planes of fixed-size rows, taken a whole row at a time.
#include "image/planar_block.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/pattern_block.h"
#include "image/block_bytes.h"

namespace zrk {

std::int16_t StoredRowBytes(std::int16_t width) {
  const auto sum = static_cast<std::int16_t>(width + 7);  // wraps like a 16-bit add
  return static_cast<std::int16_t>(sum / 8);
}

namespace {

// The largest block: 255 rows of (255 + 7) / 8 bytes.
constexpr int kMaxBlockRows = 255;
constexpr int kMaxBlockRowBytes = 32;

std::uint64_t RowOffset(const PlanarLayout& layout, int p, int r) {
  return static_cast<std::uint64_t>(layout.first_row) + static_cast<std::uint64_t>(p) * layout.plane_step +
         static_cast<std::uint64_t>(r) * layout.row_step;
}

// Copies a row of 1 to kMaxBlockRowBytes bytes in 8-byte moves (the last one overlapping the
// one before), which the compiler inlines: a call per row would cost more than the copy.
void CopyRow(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    return;
  }
  for (std::size_t i = 0; i + 8 < n; i += 8) std::memcpy(to + i, from + i, 8);
  std::memcpy(to + n - 8, from + n - 8, 8);
}

}  // namespace

std::vector<ByteRange> PlanarRanges(const PlanarLayout& layout) {
  std::vector<ByteRange> ranges;
  const int rows = std::clamp<int>(layout.height, 0, kMaxBlockRows);
  const int take = std::clamp<int>(layout.row_bytes, 0, kMaxBlockRowBytes);
  if (rows == 0 || take == 0) return ranges;
  // In the order the rows lie in the file: the planes one after the other (IG), or the
  // planes of each row side by side (PCK).
  const std::uint64_t size = static_cast<std::uint64_t>(take);
  if (layout.plane_step >= static_cast<std::uint64_t>(rows) * layout.row_step) {
    for (int p = 0; p < 3; ++p) {
      if (layout.row_step == size) {
        AddRange(ranges, RowOffset(layout, p, 0), rows * size);  // whole rows, back to back
        continue;
      }
      for (int r = 0; r < rows; ++r) AddRange(ranges, RowOffset(layout, p, r), size);
    }
  } else if (layout.plane_step == size && layout.row_step == 3 * size) {
    AddRange(ranges, RowOffset(layout, 0, 0), 3 * rows * size);  // whole rows, back to back
  } else {
    for (int r = 0; r < rows; ++r) {
      for (int p = 0; p < 3; ++p) AddRange(ranges, RowOffset(layout, p, r), size);
    }
  }
  return ranges;
}

namespace {

// The bytes of a plane that the image leaves empty: those of a row from `take` on, and the
// rows below the image's `rows`. Each is set once the bytes before it are.
void ClearRowTail(std::uint8_t* row, int take, int row_bytes) {
  if (take < row_bytes) std::memset(row + take, 0, static_cast<std::size_t>(row_bytes - take));
}
void ClearRowsBelow(std::uint8_t* plane, int rows, int height, int row_bytes) {
  if (rows < height) {
    std::memset(plane + static_cast<std::size_t>(rows) * row_bytes, 0,
                static_cast<std::size_t>(height - rows) * row_bytes);
  }
}

// Writes every byte of the block of block_width x block_height at `block`.
void WritePlanarBlock(const FileBytes& file, const PlanarLayout& layout, int block_width, int block_height,
                      std::uint8_t* block) {
  const int block_row_bytes = BlockRowBytes(block_width);
  if (block_row_bytes <= 0 || block_height <= 0) return;  // an empty block
  const std::size_t plane_bytes = static_cast<std::size_t>(block_height) * block_row_bytes;

  const int rows = std::clamp<int>(layout.height, 0, block_height);
  const int take = std::clamp<int>(layout.row_bytes, 0, block_row_bytes);
  if (rows == 0 || take == 0) {  // the block is all zero and nothing is read
    std::memset(block, 0, 3 * plane_bytes);
    return;
  }
  // Index of the stored row's last byte when it lies inside the block row, else -1.
  const int edge = layout.row_bytes <= block_row_bytes ? layout.row_bytes - 1 : -1;

  // The common case: the file holds every row the block takes, in one piece.
  const std::uint64_t first = RowOffset(layout, 0, 0);
  const std::uint64_t last = RowOffset(layout, 2, rows - 1);  // the steps are not negative
  const std::span<const std::uint8_t> whole = file.From(first);
  if (last - first + static_cast<std::uint64_t>(take) <= whole.size()) {
    const std::size_t n = static_cast<std::size_t>(take);
    auto copy_rows = [&](auto copy_row) {
      for (int p = 0; p < 3; ++p) {
        std::uint8_t* const plane = block + static_cast<std::size_t>(p) * plane_bytes;
        std::uint8_t* row = plane;
        const std::uint8_t* from = whole.data() + static_cast<std::size_t>(RowOffset(layout, p, 0) - first);
        for (int r = 0; r < rows; ++r, row += block_row_bytes, from += layout.row_step) {
          copy_row(row, from);
          if (edge >= 0) row[edge] &= layout.edge_mask;
          ClearRowTail(row, take, block_row_bytes);
        }
        ClearRowsBelow(plane, rows, block_height, block_row_bytes);
      }
    };
    // The row size is chosen once, outside the loop: rows of 8 to 16 bytes are two moves.
    if (n >= 8 && n <= 16) {
      copy_rows([n](std::uint8_t* to, const std::uint8_t* from) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
      });
    } else {
      copy_rows([n](std::uint8_t* to, const std::uint8_t* from) { CopyRow(to, from, n); });
    }
    return;
  }

  // The bytes are set in the order they lie in the block, so that the byte written just
  // before is always set when a byte the file cannot supply repeats it.
  bool ended = false;
  std::span<const std::uint8_t> piece;
  std::uint64_t piece_at = 0;
  for (int p = 0; p < 3; ++p) {
    std::uint8_t* const plane = block + static_cast<std::size_t>(p) * plane_bytes;
    for (int r = 0; r < rows; ++r) {
      const std::size_t at = static_cast<std::size_t>(p) * plane_bytes + static_cast<std::size_t>(r) * block_row_bytes;
      std::uint8_t* row = block + at;
      std::size_t got = 0;
      if (!ended) {
        const std::uint64_t offset = RowOffset(layout, p, r);
        // Rows mostly lie in the piece of the row before.
        if (offset < piece_at || offset - piece_at >= piece.size()) {
          piece = file.From(offset);
          piece_at = offset;
        }
        const std::span<const std::uint8_t> held = piece.subspan(static_cast<std::size_t>(offset - piece_at));
        got = std::min(held.size(), static_cast<std::size_t>(take));
        std::copy(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(got), row);
        if (edge >= 0 && static_cast<std::size_t>(edge) < got) row[edge] &= layout.edge_mask;
      }
      // Bytes the file did not supply. Once the file has ended, the byte written just before
      // may be the previous row's last byte, a zero of its padding or of a row below the
      // image; `at + j > 0` holds there because the 0xFF was written earlier in this block.
      for (std::size_t j = got; j < static_cast<std::size_t>(take); ++j) {
        std::uint8_t v = ended ? block[at + j - 1] : 0xFF;
        ended = true;
        if (static_cast<int>(j) == edge) v &= layout.edge_mask;
        block[at + j] = v;
      }
      ClearRowTail(row, take, block_row_bytes);
    }
    ClearRowsBelow(plane, rows, block_height, block_row_bytes);
  }
}

}  // namespace

template <class Bytes>
void AppendPlanarBlock(const FileBytes& file, const PlanarLayout& layout, int block_width, int block_height,
                       Bytes& out) {
  WritePlanarBlock(file, layout, block_width, block_height, GrowBlock(out, block_width, block_height));
}

template void AppendPlanarBlock(const FileBytes&, const PlanarLayout&, int, int, std::vector<std::uint8_t>&);
template void AppendPlanarBlock(const FileBytes&, const PlanarLayout&, int, int, BlockBytes&);

bool HasAllPixels(const IndexedImage& image) {
  if (image.width < 0 || image.height < 0) return false;
  const std::size_t count = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  return image.pixels.size() >= count;
}

}  // namespace zrk
