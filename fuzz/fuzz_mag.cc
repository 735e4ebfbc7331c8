// Fuzz target: a MAG file probed and decoded at a block size taken from the input. The
// decoder runs whatever the probe said, since it must stay inside its page for any file;
// the ranges it reads must be all it needs, and a block is the top-left corner of the same
// decoded page whatever its size, so it must agree with the largest block where they meet.
#include "fuzz_image_target.h"
#include "image/mag_decoder.h"
#include "image/mag_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zrk::fuzz::Require;
  zrk::fuzz::ImageOutcome r =
      zrk::fuzz::ProbeAndConvert(data, size, "x.mag", zrk::ProbeMagHeader, zrk::ConvertMag);
  if (size < 2) return 0;
  Require(r.convert == 0, "a MAG file in memory always converts");
  zrk::BufferConsole console;
  std::vector<std::uint8_t> largest;
  Require(zrk::AppendMagBlock(zrk::FileBytes(r.file), "x.mag", 255, 255, console, largest) == 0,
          "the largest block converts");
  const int row_bytes = (r.block_width + 7) / 8;
  for (int p = 0; p < 3; ++p) {
    for (int y = 0; y < r.block_height; ++y) {
      for (int j = 0; j < row_bytes; ++j) {
        const std::size_t at = (static_cast<std::size_t>(p) * r.block_height + y) * row_bytes + j;
        const std::size_t big = (static_cast<std::size_t>(p) * 255 + y) * 32 + j;
        Require(r.block[at] == largest[big], "a block is the corner of the largest block");
      }
    }
  }
  return 0;
}
