// Fuzz target: a MAG file probed and decoded at a block size taken from the input. The
// decoder runs whatever the probe said, since it must stay inside its page for any file.
#include "fuzz_image_target.h"
#include "image/mag_decoder.h"
#include "image/mag_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zrk::fuzz::ProbeAndConvert(data, size, "x.mag", zrk::ProbeMagHeader, zrk::ConvertMag);
  return 0;
}
