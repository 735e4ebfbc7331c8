// Little-endian readers and writers for the binary formats the tool reads and writes.
// Every multi-byte number goes through these helpers; no struct is ever copied to or
// from a file as it lies in memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zrk {

// Reads an unsigned 16-bit little-endian value at `p`.
inline std::uint16_t GetU16Le(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Reads an unsigned 32-bit little-endian value at `p`.
inline std::uint32_t GetU32Le(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Writes `v` as two little-endian bytes at `p`.
inline void PutU16Le(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Writes `v` as four little-endian bytes at `p`.
inline void PutU32Le(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  p[2] = static_cast<std::uint8_t>((v >> 16) & 0xFF);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Appends `bytes` to `out`. The room is made first, growing the vector geometrically, so
// that the bytes are copied once, in one block, whatever the optimisation level.
inline void AppendBytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  const std::size_t need = out.size() + bytes.size();
  if (out.capacity() < need) out.reserve(std::max(need, 2 * out.capacity()));
  out.insert(out.end(), bytes.data(), bytes.data() + bytes.size());
}

// Appends `v` as two little-endian bytes.
inline void AppendU16Le(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Appends `v` as four little-endian bytes.
inline void AppendU32Le(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

}  // namespace zrk
