// Fuzz target: a PCK file probed and converted at a block size taken from the input.
#include "fuzz_image_target.h"
#include "image/pck_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zrk::fuzz::Require;
  zrk::fuzz::ImageOutcome r =
      zrk::fuzz::ProbeAndConvert(data, size, "x.pck", zrk::ProbePckHeader, zrk::ConvertPck);
  if (size < 2) return 0;
  // Any four bytes are a header, and a file that opens always converts.
  Require(r.probe == 0, "the probe never fails");
  Require(r.convert == 0, "a file that opens always converts");
  return 0;
}
