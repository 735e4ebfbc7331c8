// The bytes of pattern blocks as the compile builds them. A std::vector clears the bytes it
// grows by; the block writers set every byte of a block themselves, so the compile's buffer
// leaves them unset instead, and no byte is written twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "base/pattern_block.h"

namespace zrk {

// An allocator whose containers default-initialise the elements they grow by (for bytes:
// leave them unset) rather than value-initialise them.
template <class T>
struct UnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}

  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using BlockBytes = std::vector<std::uint8_t, UnsetAllocator<std::uint8_t>>;

// Grows `out` by the block of block_width x block_height (no bytes for a side of 0 or less)
// and returns where the block starts. Its bytes are unset in a BlockBytes and 0 in a
// std::vector: the writer sets each one.
template <class Bytes>
std::uint8_t* GrowBlock(Bytes& out, int block_width, int block_height) {
  const std::size_t base = out.size();
  const std::int32_t size = block_width > 0 && block_height > 0 ? BlockSize(block_width, block_height) : 0;
  out.resize(base + static_cast<std::size_t>(size));
  return out.data() + base;
}

}  // namespace zrk
