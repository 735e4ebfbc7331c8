// The libpng edge hands a PNG's bytes on while the rows are still being drawn, so that a
// large picture is never held whole, neither its pixels nor its encoded file.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include <vector>

#include "zrktool/png/png_io.h"

namespace zrk::tool {
namespace {

// 4096 x 1024 pixels of a pattern that does not compress away: the PNG is well over one
// 64 KiB piece long.
TEST(PngStream, PiecesLeaveBeforeTheLastRowIsDrawn) {
  constexpr int kWidth = 4096;
  constexpr int kHeight = 1024;
  std::vector<Rgb> palette(256);
  int rows_drawn = 0;
  std::size_t bytes_before_last_row = 0;
  std::uint32_t state = 1;
  ASSERT_TRUE(StreamIndexedPng(
      kWidth, kHeight, palette,
      [&](int, std::span<std::uint8_t> indexes) {
        for (std::uint8_t& index : indexes) {
          state = state * 1664525u + 1013904223u;
          index = static_cast<std::uint8_t>(state >> 24);
        }
        ++rows_drawn;
      },
      [&](std::span<const std::uint8_t> piece) {
        if (rows_drawn < kHeight) bytes_before_last_row += piece.size();
        return true;
      }));
  EXPECT_EQ(rows_drawn, kHeight);
  // The picture is 4 MiB of noise; most of it has left before its last row is drawn.
  EXPECT_GT(bytes_before_last_row, std::size_t{3} << 20);
}

}  // namespace
}  // namespace zrk::tool

#endif  // ZRKTOOL_PATH
