// Fuzz target: a PCK file probed and converted at a block size taken from the input. The
// header is the first four bytes as two little-endian 16-bit numbers, and every block byte
// is the file's byte of its row, read here straight from the format's row layout.
#include "fuzz_image_target.h"
#include "image/pck_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zrk::fuzz::Require;
  zrk::fuzz::ImageOutcome r =
      zrk::fuzz::ProbeAndConvert(data, size, "x.pck", zrk::ProbePckHeader, zrk::ConvertPck);
  if (size < 2) return 0;
  Require(r.probe == 0, "the probe never fails");
  Require(r.convert == 0, "a file that opens always converts");
  auto byte = [&](std::size_t i) -> unsigned { return i < r.file.size() ? r.file[i] : 0xFF; };
  const auto width = static_cast<std::int16_t>(byte(0) | byte(1) << 8);
  const auto height = static_cast<std::int16_t>(byte(2) | byte(3) << 8);
  Require(r.width == width && r.height == height, "the probe reads the first four bytes");
  if (r.file.size() < 4) return 0;
  const int row_bytes = static_cast<std::int16_t>(width + 7) / 8;
  const std::uint8_t edge = width > 0 && width % 8 != 0 ? static_cast<std::uint8_t>(0xFF << (8 - width % 8)) : 0xFF;
  const std::uint64_t step = row_bytes > 0 ? static_cast<std::uint64_t>(row_bytes) : 0;
  if (zrk::fuzz::CheckPlanarBlock(r, height, width, 4, step, 3 * step, edge)) {
    Require(zrk::fuzz::ConvertExtended(r, "x.pck", 64) == r.block, "bytes past a complete file change nothing");
  }
  return 0;
}
