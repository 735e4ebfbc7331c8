// The chunk layer of a PNG file, read alike by every edition before its decoder (libpng,
// the Windows Imaging Component, the page's codec) sees the file, so that a damaged or
// inconsistent file gets one verdict and one message everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zrk::tool {

// Why the chunks of `bytes` (a file that begins with the PNG signature) are faulty, or
// nothing. A chunk must lie whole in the file, the first must be an IHDR chunk of 13 bytes
// whose width and height are not 0, the file must end with an IEND chunk, every critical
// chunk and every tRNS chunk must have its right CRC, and a tRNS chunk must fit the picture:
// no more entries than the PLTE before it, 2 bytes for grey, 6 for RGB, none with an alpha
// channel.
std::optional<std::string> CheckPngChunks(std::span<const std::uint8_t> bytes);

}  // namespace zrk::tool
