// Byte ranges of a file in memory, and the reader that fills them in one forward pass.
#include "base/file_bytes.h"

#include <algorithm>

#include "base/byte_io.h"

namespace zrk {

namespace {

// offset + size without wrapping past the largest offset.
std::uint64_t EndOf(std::uint64_t offset, std::uint64_t size) {
  // The test subtracts instead of adding, so it cannot wrap itself; a size too large for the
  // offset gives UINT64_MAX as the end.
  return size > UINT64_MAX - offset ? UINT64_MAX : offset + size;
}

}  // namespace

void AddRange(std::vector<ByteRange>& ranges, std::uint64_t offset, std::uint64_t size) {
  if (size == 0) return;
  if (!ranges.empty()) {
    ByteRange& last = ranges.back();
    const std::uint64_t last_end = EndOf(last.offset, last.size);
    // Touching counts as overlap: {0, 10} followed by offset 10, size 5 becomes {0, 15}. Only the
    // end can grow, hence the ascending order.
    if (offset <= last_end) {
      last.size = std::max(last_end, EndOf(offset, size)) - last.offset;
      return;
    }
  }
  ranges.push_back({offset, size});
}

FileBytes::FileBytes(std::vector<std::uint8_t> bytes) {
  if (!bytes.empty()) pieces_.push_back({0, std::move(bytes)});
}

std::span<const std::uint8_t> FileBytes::From(std::uint64_t offset) const {
  // Finds the first piece that starts beyond `offset`; the one before it is the only piece that
  // can hold `offset`.
  auto it = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                             [](std::uint64_t at, const Piece& p) { return at < p.offset; });
  if (it == pieces_.begin()) return {};
  const Piece& piece = *(it - 1);
  const std::uint64_t inside = offset - piece.offset;
  if (inside >= piece.bytes.size()) return {};
  return std::span<const std::uint8_t>(piece.bytes).subspan(static_cast<std::size_t>(inside));
}

std::size_t FileBytes::HeldBytes() const {
  std::size_t n = 0;
  for (const Piece& p : pieces_) n += p.bytes.size();
  return n;
}

void FileBytes::Append(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  if (!pieces_.empty()) {
    Piece& last = pieces_.back();
    // Joining adjacent bytes lets From() return one unbroken span across chunk borders. Growing
    // the piece may move its bytes, which invalidates spans handed out earlier.
    if (last.offset + last.bytes.size() == offset) {
      AppendBytes(last.bytes, bytes);
      return;
    }
  }
  pieces_.push_back({offset, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
}

bool RangeReader::Read(std::span<const ByteRange> ranges, FileBytes& out) {
  for (const ByteRange& range : ranges) {
    std::uint64_t begin = std::max(range.offset, done_);
    const std::uint64_t end = EndOf(range.offset, range.size);
    while (begin < end) {
      // Also the file's read position, since chunks are taken strictly forward.
      const std::uint64_t chunk_end = chunk_at_ + chunk_length_;
      if (begin >= chunk_at_ && begin < chunk_end) {
        const std::uint64_t stop = std::min(end, chunk_end);
        out.Append(begin, std::span<const std::uint8_t>(chunk_.get() + (begin - chunk_at_),
                                                        static_cast<std::size_t>(stop - begin)));
        begin = stop;
        continue;
      }
      if (begin < chunk_at_) {
        // Passed already without being asked for: not held.
        begin = std::min(end, chunk_at_);
        continue;
      }
      if (ended_) break;
      // The next chunk starts behind this one, or at `begin` when the gap is long.
      std::uint64_t next = chunk_end;
      // With the chunk ending at 65536, a range at 100000 is reached by reading on (gap 34464),
      // while one at 200000 (gap 134464) is skipped to.
      if (begin > next && begin - next >= kChunk) {
        if (!file_.Skip(begin - next)) return false;
        next = begin;
      }
      chunk_at_ = next;
      chunk_length_ = 0;
      const std::optional<std::size_t> got = file_.Read(chunk_.get(), kChunk);
      if (!got) return false;
      // Only a read of 0 bytes marks the end; a short read just makes a shorter chunk, and the
      // loop asks again.
      if (*got == 0) ended_ = true;
      chunk_length_ = *got;
    }
    // Moves to the range's end even when the file stopped short of it.
    done_ = std::max(done_, end);
  }
  return true;
}

}  // namespace zrk
