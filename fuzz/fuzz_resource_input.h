// A fuzz input as a resource file the tool accepts: at least the 310 header bytes (zeros
// added), beginning with the signature, so that every input gets past the first check.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/resource_set.h"

namespace zrk::fuzz {

inline std::vector<std::uint8_t> AsResourceFile(std::string_view input) {
  std::vector<std::uint8_t> bytes(input.begin(), input.end());
  if (bytes.size() < kHeaderSize) bytes.resize(kHeaderSize, 0);
  std::memcpy(bytes.data(), "ZRK   Ver 0.8 ", 14);
  return bytes;
}

}  // namespace zrk::fuzz
