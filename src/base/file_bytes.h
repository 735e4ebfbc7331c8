// The parts of a file that a reader can use, held in memory. A file is read once, from its
// start towards its end, keeping only the byte ranges asked for: a hostile file that claims
// data far into a huge file costs a few chunks of memory, not the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/file_system.h"

namespace zrk {

// `size` bytes from `offset` of a file.
struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// Adds a range to a list kept in ascending order of offset, joining it with the last one
// when the two touch or overlap. Ranges must be added in ascending order of offset.
void AddRange(std::vector<ByteRange>& ranges, std::uint64_t offset, std::uint64_t size);

// Byte ranges of one file, each as far as the file holds it.
class FileBytes {
 public:
  FileBytes() = default;
  // The whole of `bytes`, as the file they are.
  explicit FileBytes(std::vector<std::uint8_t> bytes);

  // The bytes held from `offset` on, up to the end of the piece that holds `offset`: empty
  // when no piece holds it. A piece ends where its range ends or where the file ended.
  std::span<const std::uint8_t> From(std::uint64_t offset) const;

  // How many bytes are held in all.
  std::size_t HeldBytes() const;

  // Puts `bytes` at `offset`, behind every byte held so far.
  void Append(std::uint64_t offset, std::span<const std::uint8_t> bytes);

 private:
  struct Piece {
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Piece> pieces_;  // ascending and apart
};

// Reads chosen ranges of one open file in ascending order through one buffer of kChunk
// bytes: a gap shorter than a chunk is read through, a longer one is skipped.
class RangeReader {
 public:
  static constexpr std::size_t kChunk = 65536;

  explicit RangeReader(InputFile& file) : file_(file), chunk_(new std::uint8_t[kChunk]) {}

  // Adds to `out` the bytes of `ranges` (ascending, as AddRange keeps them) as far as the
  // file holds them. Parts of a range that lie before the end of an earlier call's ranges
  // are taken as already held. False when a read failed.
  bool Read(std::span<const ByteRange> ranges, FileBytes& out);

 private:
  InputFile& file_;
  std::unique_ptr<std::uint8_t[]> chunk_;  // not cleared: only bytes read are looked at
  std::uint64_t chunk_at_ = 0;   // file offset of chunk_[0]
  std::size_t chunk_length_ = 0;
  std::uint64_t done_ = 0;       // everything before this was asked for already
  bool ended_ = false;
};

}  // namespace zrk
