// Pattern blocks back to images, through the encoders of the three formats.
#include "image/block_image.h"

#include <algorithm>

#include "base/pattern_block.h"
#include "image/ig_image.h"
#include "image/pck_image.h"
#include "image/pixel_planes.h"

namespace zrk {

IndexedImage BlockPixels(std::span<const std::uint8_t> block, int width, int height) {
  IndexedImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  const std::size_t row_bytes = static_cast<std::size_t>(BlockRowBytes(width));
  const std::size_t plane_bytes = row_bytes * height;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row_b = block.data() + row_bytes * y;
    // The planes follow one another, so the same row in R and G lies one and two plane sizes
    // behind its B row.
    UnpackPlaneRows(row_b, row_b + plane_bytes, row_b + 2 * plane_bytes, width,
                    image.pixels.data() + static_cast<std::size_t>(y) * width);
  }
  return image;
}

bool HasPaddingBits(std::span<const std::uint8_t> block, int width, int height) {
  const int used = width % 8;
  if (used == 0 || block.empty()) return false;
  const int row_bytes = BlockRowBytes(width);
  // At width 12, used is 4 and the mask 0x0F: the pixels fill the high bits of the last byte,
  // leaving the low four as padding.
  const auto mask = static_cast<std::uint8_t>(0xFF >> used);
  // Counts rows through all three planes in one run, since no gap separates them.
  for (int r = 0; r < 3 * height; ++r) {
    if (block[static_cast<std::size_t>(r) * row_bytes + row_bytes - 1] & mask) return true;
  }
  return false;
}

std::vector<std::uint8_t> IgFileOfBlock(std::span<const std::uint8_t> block, int width, int height) {
  IndexedImage blank;
  blank.width = width;
  blank.height = height;
  blank.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  // Encoding a blank image of the same size yields the header and a zeroed body of the right
  // length.
  std::vector<std::uint8_t> file = EncodeIg(blank);
  // Copied against the end because the planes come last in the file; the block must fill the whole
  // body, or it would start too late in the planes.
  std::copy(block.begin(), block.end(), file.end() - static_cast<std::ptrdiff_t>(block.size()));
  return file;
}

BlockImageFile EncodeBlock(ImageKind kind, std::span<const std::uint8_t> block, int width, int height,
                           const std::array<Rgb, 16>& palette) {
  BlockImageFile out;
  if (kind == ImageKind::kPck || kind == ImageKind::kMag) {
    const IndexedImage image = BlockPixels(block, width, height);
    out.bytes = kind == ImageKind::kPck ? EncodePck(image) : EncodeMag(image, palette, 0);
    out.kind = kind;
  }
  // Still empty either because no PCK or MAG file was asked for or because that encoder returned
  // nothing; kind is reset so that it names the format really written.
  if (out.bytes.empty()) {
    // The IG file can hold any block, an empty one included.
    out.kind = ImageKind::kIg;
    out.bytes = IgFileOfBlock(block, width, height);
  }
  return out;
}

}  // namespace zrk
