// The body shared by the differential image targets: the first two input bytes are the
// block's width and height, the rest is the image file (the layout of the image targets'
// seeds). The compiler's converter and the plain reference decoder of the test support
// must both refuse the file or both give the same block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "support/production_blocks.h"
#include "support/reference_decoders.h"

namespace zrk::fuzz {

inline void CompareWithReference(reference::ImageFormat format, const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  const int width = data[0];
  const int height = data[1];
  const std::span<const std::uint8_t> file(data + 2, size - 2);
  const test::ProducedBlock got = test::ProductionBlock(format, file, width, height);
  const std::optional<std::vector<std::uint8_t>> want = reference::Block(format, file, width, height);
  const char* broken = nullptr;
  std::size_t at = 0;
  if (!want) {
    if (got.status != -1 || !got.appended.empty())
      broken = "the converter accepts a file the reference refuses";
  } else if (got.status != 0) {
    broken = "the converter refuses a file the reference converts";
  } else if (got.appended.size() != want->size()) {
    broken = "the converter appends a block of another size";
  } else {
    while (at < want->size() && (*want)[at] == got.appended[at]) ++at;
    if (at < want->size()) broken = "the converter's block differs from the reference";
  }
  if (!broken) return;
  std::fprintf(stderr, "fuzz check failed: %s (block %d x %d", broken, width, height);
  if (want && at < want->size() && at < got.appended.size()) {
    std::fprintf(stderr, ", byte %zu: reference %02X, converter %02X", at, (*want)[at], got.appended[at]);
  }
  std::fprintf(stderr, ")\n");
  std::abort();
}

}  // namespace zrk::fuzz
