// zrktool's inputs, read no further than their formats can use: a resource file is at most
// its header and a full pattern area, a picture for `convert` at most kMaxPngBytes. (A
// source image for `show` is read as the compiler reads it, image/image_file.h.) An endless
// or huge input therefore costs little time and memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"
#include "base/resource_set.h"

namespace zrk::tool {

// The largest resource file: the 310-byte header and a pattern area of 32768 bytes.
inline constexpr std::size_t kMaxResourceBytes = kHeaderSize + kPatternAreaLimit;

// The largest PNG that `convert` reads. A picture of at most 255 x 255 needs far less (its
// image data inflate to at most 520455 bytes); the rest leaves room for ancillary chunks.
inline constexpr std::size_t kMaxPngBytes = std::size_t{16} << 20;

enum class InputStatus {
  kOk,
  kCantOpen,
  kCantRead,
  kTooLarge,  // the file goes on beyond the limit; `out` holds its first `limit` bytes
};

// Reads `name` whole into `out` when it has at most `limit` bytes, reading no more than
// limit + 1 bytes of it in any case.
InputStatus ReadBoundedFile(FileSystem& fs, const std::string& name, std::size_t limit,
                            std::vector<std::uint8_t>& out);

// Reads `name` as ReadBoundedFile does. Returns the exit status after printing the error line
// when it cannot be opened or read, or the line `too_large` makes of its first `limit` bytes
// when it goes on past them.
std::optional<int> ReadInput(std::string_view command, const std::string& name, std::size_t limit, FileSystem& fs,
                             Console& console, std::vector<std::uint8_t>& out,
                             const std::function<std::string(std::span<const std::uint8_t>)>& too_large);

}  // namespace zrk::tool
