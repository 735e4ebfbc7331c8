// Fuzz target: an IG file probed and converted at a block size taken from the input.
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
  return 0;
}
