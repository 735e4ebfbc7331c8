// A pattern block taken back to an image file: its colour numbers, and the IG, PCK or MAG
// file from which the compiler builds the same block again.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/file_names.h"
#include "image/indexed_image.h"
#include "image/mag_encoder.h"

namespace zrk {

// The colour numbers 0..7 of a width x height block (planes B, R, G; bit p from plane p).
// `block` must hold BlockSize(width, height) bytes.
IndexedImage BlockPixels(std::span<const std::uint8_t> block, int width, int height);

// Whether any row of the block has a bit set beyond the width in its last byte; the PCK
// and MAG readers clear those bits, the IG reader keeps them.
bool HasPaddingBits(std::span<const std::uint8_t> block, int width, int height);

// An IG file whose planes are exactly the block's bytes (the IG planes are laid out as a
// block's), padding bits included.
std::vector<std::uint8_t> IgFileOfBlock(std::span<const std::uint8_t> block, int width, int height);

struct BlockImageFile {
  ImageKind kind = ImageKind::kIg;  // the format written
  std::vector<std::uint8_t> bytes;
};

// The block as an image file of `kind` (a MAG file with `palette`, its left edge at 0);
// as an IG file when `kind` is kIg or kUnknown, or when the other format cannot hold the
// block (an empty one). Padding bits are kept only by the IG file: see HasPaddingBits.
BlockImageFile EncodeBlock(ImageKind kind, std::span<const std::uint8_t> block, int width, int height,
                           const std::array<Rgb, 16>& palette);

}  // namespace zrk
