// The checks of a PNG file that do not depend on the decoder (libpng on POSIX systems, the
// Windows Imaging Component on Windows), so that both editions refuse the same files alike.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "zrktool/png/png_io.h"

namespace zrk::tool {

// The bytes that the image data of a width x height picture inflate to: one filter byte
// and the packed samples per row, of each of the seven reduced images when interlaced.
std::uint64_t PngImageDataSize(std::uint32_t width, std::uint32_t height, int bits_per_pixel,
                               bool interlaced);

// Inflates the IDAT chunks of `bytes` no further than `expected` bytes plus one, so that
// a stream that inflates far beyond the picture's rows costs no more than the rows, and
// returns why the image data do not fill exactly those rows (nullptr when they do).
const char* CheckPngImageData(std::span<const std::uint8_t> bytes, std::uint64_t expected);

// What the IHDR chunk, which comes first in a PNG file, declares.
struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int depth = 0;
  int colour_type = 0;
  bool interlaced = false;
};

// Reads the IHDR chunk of `bytes`; false when the file does not begin with one.
bool ReadPngHeader(std::span<const std::uint8_t> bytes, PngHeader& header);

// CheckPngImageData with the size that the file's own IHDR chunk declares; nullptr also
// when the header is missing or one the decoder refuses by itself.
const char* CheckPngHeaderImageData(std::span<const std::uint8_t> bytes);

}  // namespace zrk::tool
