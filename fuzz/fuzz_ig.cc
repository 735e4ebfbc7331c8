// Fuzz target: an IG file probed and converted at a block size taken from the input. The
// converter tests the header as the probe does, and every block byte is the file's byte of
// its row, read here straight from the format's plane layout.
#include "base/messages.h"
#include "fuzz_image_target.h"
#include "image/ig_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zrk::fuzz::Require;
  zrk::fuzz::ImageOutcome r =
      zrk::fuzz::ProbeAndConvert(data, size, "x.i_g", zrk::ProbeIgHeader, zrk::ConvertIg);
  if (size < 2) return 0;
  // The converter tests the header again, with the same verdict and message.
  Require(r.probe == r.convert, "converter and probe agree on the header");
  Require(r.probe == 0 || r.probe_console.out == zrk::msg::IgHeaderBad(), "the header message");
  Require(r.convert == 0 || r.convert_console.out == zrk::msg::IgHeaderBad(),
          "the converter prints the header message");
  static const std::uint8_t kSignature[8] = {0xFD, 'B', 'R', 'G', ' ', ' ', ' ', ' '};
  const bool signed_ok = r.file.size() >= 8 && std::equal(kSignature, kSignature + 8, r.file.begin());
  Require(signed_ok == (r.probe == 0), "exactly the files with the signature pass");
  if (r.probe != 0) return 0;
  Require(r.width >= -999 && r.width <= 9999 && r.height >= -999 && r.height <= 9999,
          "sizes come from four-character fields");
  const int row_bytes = static_cast<std::int16_t>(r.width + 7) / 8;
  const std::uint64_t step = row_bytes > 0 && r.height > 0 ? static_cast<std::uint64_t>(row_bytes) : 0;
  // Fields cut short by a line feed move nothing: the rows always start at byte 16.
  if (zrk::fuzz::CheckPlanarBlock(r, r.height, r.width, 16, step * static_cast<std::uint64_t>(std::max<int>(r.height, 0)),
                                  step, 0xFF)) {
    Require(zrk::fuzz::ConvertExtended(r, "x.i_g", 64) == r.block, "bytes past a complete file change nothing");
  }
  return 0;
}
