// A buffered sequential reader over an InputFile, with its own read position; several
// can read one file at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/file_system.h"

namespace zrk {

class ByteStream {
 public:
  explicit ByteStream(InputFile& file, std::uint64_t position = 0, std::size_t buffer_size = 16384)
      : file_(&file), buffer_(buffer_size), position_(position) {}

  // The next byte, or -1 when the file has no more.
  int Get() {
    if (index_ == length_ && !Fill()) return -1;
    ++position_;
    return buffer_[index_++];
  }

  // Moves the read position to an absolute byte offset.
  void Seek(std::uint64_t position) {
    // Stay inside the buffer when the target is already loaded.
    std::uint64_t start = position_ - index_;
    if (position >= start && position <= start + length_) {
      index_ = static_cast<std::size_t>(position - start);
    } else {
      index_ = length_ = 0;
    }
    position_ = position;
  }

  std::uint64_t Position() const { return position_; }

 private:
  bool Fill() {
    length_ = file_->ReadAt(position_, buffer_.data(), buffer_.size());
    index_ = 0;
    return length_ > 0;
  }

  InputFile* file_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t position_;
  std::size_t index_ = 0;
  std::size_t length_ = 0;
};

}  // namespace zrk
