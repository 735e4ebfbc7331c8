// A block taken back to an image file: every format's file converts, by the independent
// reference decoders, to the very block it was made from.
#include "image/block_image.h"

#include <gtest/gtest.h>

#include <random>

#include "base/pattern_block.h"
#include "support/reference_decoders.h"

namespace zrk {
namespace {

// Steps of 17 give both halves of a byte the same value, such as 0x11 or 0xFF, so these colours
// survive being cut to four bits a channel.
std::array<Rgb, 16> GreyPalette() {
  std::array<Rgb, 16> palette{};
  for (int i = 0; i < 16; ++i) palette[i] = {static_cast<std::uint8_t>(i * 17), static_cast<std::uint8_t>(i * 17),
                                             static_cast<std::uint8_t>(i * 17)};
  return palette;
}

// Random block bytes; with `padding` false, the bits beyond the width are 0.
std::vector<std::uint8_t> RandomBlock(int width, int height, bool padding, std::mt19937& random) {
  std::vector<std::uint8_t> block(static_cast<std::size_t>(BlockSize(width, height)));
  for (std::uint8_t& b : block) b = static_cast<std::uint8_t>(random());
  const int used = width % 8;
  if (!padding && used != 0) {
    const int row_bytes = BlockRowBytes(width);
    // For a width of 13, used is 5 and the mask's low byte is F8, which clears the three spare
    // bits. The loop covers the rows of all three planes, since they lie one after another.
    // Whole-byte widths are skipped because a shift by 8 would wipe their last byte.
    for (int r = 0; r < 3 * height; ++r) block[static_cast<std::size_t>(r) * row_bytes + row_bytes - 1] &= 0xFF << (8 - used);
  }
  return block;
}

// Everything other than PCK and MAG maps to IG. The test passes the kind that was written, not the
// one asked for.
reference::ImageFormat ReferenceFormat(ImageKind kind) {
  if (kind == ImageKind::kPck) return reference::ImageFormat::kPck;
  if (kind == ImageKind::kMag) return reference::ImageFormat::kMag;
  return reference::ImageFormat::kIg;
}

TEST(BlockImage, EveryFormatConvertsBackToTheBlock) {
  struct Case {
    ImageKind asked;
    int width;
    int height;
    // True leaves random bits beyond the width. The cases that do so are all written as IG, whose
    // last row byte is stored unmasked.
    bool padding;
    ImageKind written;
  };
  const Case cases[] = {
      {ImageKind::kIg, 8, 8, false, ImageKind::kIg},     {ImageKind::kIg, 13, 5, true, ImageKind::kIg},
      {ImageKind::kPck, 8, 8, false, ImageKind::kPck},   {ImageKind::kPck, 13, 5, false, ImageKind::kPck},
      {ImageKind::kPck, 255, 3, false, ImageKind::kPck}, {ImageKind::kMag, 1, 1, false, ImageKind::kMag},
      {ImageKind::kMag, 37, 9, false, ImageKind::kMag},  {ImageKind::kMag, 255, 255, false, ImageKind::kMag},
      {ImageKind::kUnknown, 9, 2, true, ImageKind::kIg},
      // Empty blocks.
      {ImageKind::kPck, 0, 0, false, ImageKind::kPck},   {ImageKind::kMag, 0, 4, false, ImageKind::kMag},
      {ImageKind::kIg, 5, 0, false, ImageKind::kIg},
  };
  // All cases share this generator, so inserting a case changes the blocks of those after it.
  std::mt19937 random(17);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.asked)) + " " + std::to_string(c.width) + " x " +
                 std::to_string(c.height));
    const std::vector<std::uint8_t> block = RandomBlock(c.width, c.height, c.padding, random);
    // With padding on, this relies on at least one spare bit being set: 13 x 5 has 15 rows with 3
    // spare bits each.
    EXPECT_EQ(HasPaddingBits(block, c.width, c.height), c.padding && c.width % 8 != 0);
    const BlockImageFile file = EncodeBlock(c.asked, block, c.width, c.height, GreyPalette());
    EXPECT_EQ(file.kind, c.written);
    const auto back = reference::Block(ReferenceFormat(file.kind), file.bytes, c.width, c.height);
    // Stops here on a failed decode, because the next line dereferences the optional.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, block);
  }
}

TEST(BlockImage, PaddingBitsAreFoundInAnyRowOfAnyPlane) {
  // A 13 x 2 block: two bytes a row, six rows (B, R, G planes of two lines each).
  struct Case {
    const char* name;
    // Counted over the whole block: B fills bytes 0 to 3, R 4 to 7 and G 8 to 11. In each row's
    // second byte the top five bits are pixels and the low three are padding.
    std::size_t byte;
    std::uint8_t bits;
    bool padding;
  };
  const Case cases[] = {
      {"the last pixel of B's first row", 1, 0x08, false},
      {"the bit after it", 1, 0x04, true},
      {"the last bit of G's last row", 11, 0x01, true},
      {"a whole first byte of R", 4, 0xFF, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> block(12, 0);
    block[c.byte] = c.bits;
    EXPECT_EQ(HasPaddingBits(block, 13, 2), c.padding);
  }
  EXPECT_FALSE(HasPaddingBits(std::vector<std::uint8_t>(6, 0xFF), 16, 1)) << "a width of whole bytes has none";
}

TEST(BlockImage, PixelsAreThePlanesBits) {
  // A 10-pixel row: B 10000000 01000000, R 01000000 00000000, G 00100000 01000000.
  const std::vector<std::uint8_t> block = {0x80, 0x40, 0x40, 0x00, 0x20, 0x40};
  // B adds 1, R adds 2 and G adds 4, with the leftmost pixel in the highest bit. The last pixel is
  // bit 0x40 of each second byte, set in B and G, hence 5.
  const IndexedImage image = BlockPixels(block, 10, 1);
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{1, 2, 4, 0, 0, 0, 0, 0, 0, 5}));
}

}  // namespace
}  // namespace zrk
