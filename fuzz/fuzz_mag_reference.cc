// Fuzz target: the MAG converter against the plain reference decoder, on the same file and
// block size; any difference in result or block stops the run.
#include "fuzz_reference_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zrk::fuzz::CompareWithReference(zrk::reference::ImageFormat::kMag, data, size);
  return 0;
}
