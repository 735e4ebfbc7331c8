// The compile's block buffer leaves the bytes it grows by unset, so every block writer must
// set each byte of its block itself: over a buffer that still holds other bytes, each writer
// gives exactly what it gives into a cleared std::vector, with images that leave row tails,
// rows below the image or the whole block empty, and files that end early.
#include "image/block_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/console.h"
#include "image/ig_image.h"
#include "image/image_file.h"
#include "image/mag_encoder.h"
#include "image/pck_image.h"
#include "support/fixtures.h"
#include "support/test_support.h"

namespace zrk {
namespace {

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

struct BlockCase {
  std::string what;
  ImageKind kind;
  std::vector<std::uint8_t> file;
  int block_width;
  int block_height;
};

TEST(BlockBytesTest, EveryWriterSetsEachByteOverABufferThatHeldOthers) {
  const IndexedImage ig = test::RandomImage(9, 3, 21);
  const IndexedImage pck = test::RandomImage(16, 4, 22);
  const IndexedImage mag = test::RandomImage(10, 5, 23);
  const IndexedImage wide = test::RandomImage(24, 6, 24);
  const std::vector<BlockCase> cases = {
      {"IG, row tails and rows below", ImageKind::kIg, EncodeIg(ig), 24, 6},
      {"IG ending in its second plane", ImageKind::kIg, Cut(EncodeIg(ig), 16 + 7), 24, 6},
      {"PCK, row tails and rows below", ImageKind::kPck, EncodePck(pck), 32, 8},
      {"PCK ending in its second row", ImageKind::kPck, Cut(EncodePck(pck), 4 + 8), 24, 6},
      {"PCK of no pixels", ImageKind::kPck, EncodePck(test::RandomImage(0, 0, 25)), 8, 2},
      {"MAG from x1 = 3, shifted rows", ImageKind::kMag, EncodeMag(mag, {}, 3), 40, 7},
      {"MAG from x1 = 0", ImageKind::kMag, EncodeMag(wide, {}, 0), 32, 8},
      {"MAG wider than its block", ImageKind::kMag, EncodeMag(wide, {}, 0), 8, 8},
      {"MAG file cut inside its header", ImageKind::kMag, Cut(EncodeMag(mag, {}, 0), 40), 16, 4},
      {"MAG of no lines", ImageKind::kMag, EncodeMag(test::RandomImage(10, 0, 26), {}, 0), 16, 4},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.what);
    const FileBytes file(c.file);
    BufferConsole console;
    std::vector<std::uint8_t> cleared;
    ASSERT_EQ(AppendImageBlock(c.kind, file, "x", c.block_width, c.block_height, console, cleared), 0);
    ASSERT_EQ(cleared.size(), static_cast<std::size_t>(3 * c.block_height * ((c.block_width + 7) / 8)));

    // A buffer whose memory holds other bytes, with one byte already in it.
    BlockBytes reused(4096, 0xA5);
    reused.clear();
    reused.push_back(0x5A);
    ASSERT_EQ(AppendImageBlock(c.kind, file, "x", c.block_width, c.block_height, console, reused), 0);
    std::vector<std::uint8_t> want = {0x5A};
    want.insert(want.end(), cleared.begin(), cleared.end());
    EXPECT_EQ(test::Hex(std::vector<std::uint8_t>(reused.begin(), reused.end())), test::Hex(want));
    EXPECT_EQ(console.out, "");
  }
}

}  // namespace
}  // namespace zrk
