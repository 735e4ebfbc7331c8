// A read position over bytes held in memory; several can read the same bytes at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zrk {

class ByteStream {
 public:
  explicit ByteStream(std::span<const std::uint8_t> bytes, std::uint64_t position = 0)
      : bytes_(bytes), position_(position) {}

  // The next byte, or -1 when there are no more.
  int Get() {
    if (position_ >= bytes_.size()) return -1;
    return bytes_[static_cast<std::size_t>(position_++)];
  }

  // Moves the read position to an absolute byte offset, also past the end.
  void Seek(std::uint64_t position) { position_ = position; }

  std::uint64_t Position() const { return position_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t position_;
};

}  // namespace zrk
