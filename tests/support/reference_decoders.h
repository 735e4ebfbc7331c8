// Plain reference decoders of the three image formats, written pixel by pixel and byte by
// byte from the formats' description, for checking the converters against an independent
// reading. They take a file's bytes and a block size and return the pattern block; speed
// is no concern here, only that each step can be read against the format.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zrk::reference {

enum class ImageFormat { kIg, kPck, kMag };

// The block of block_width x block_height (planes B, R, G; each row (width + 7) / 8
// bytes) that the file converts to, or nullopt when the conversion is refused (an IG file
// whose signature is wrong). PCK and MAG files always convert.
std::optional<std::vector<std::uint8_t>> IgBlock(std::span<const std::uint8_t> file, int block_width,
                                                 int block_height);
std::optional<std::vector<std::uint8_t>> PckBlock(std::span<const std::uint8_t> file, int block_width,
                                                  int block_height);
std::optional<std::vector<std::uint8_t>> MagBlock(std::span<const std::uint8_t> file, int block_width,
                                                  int block_height);

// One of the three above by format.
std::optional<std::vector<std::uint8_t>> Block(ImageFormat format, std::span<const std::uint8_t> file,
                                               int block_width, int block_height);

}  // namespace zrk::reference
