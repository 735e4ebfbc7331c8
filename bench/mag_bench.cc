// Speed of MAG decoding: ConvertMag on a 255 x 255 image and on a full 640 x 400 page, both
// written by the project's encoder into an in-memory file system. Bytes are block output.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"
#include "base/pattern_block.h"
#include "image/mag_decoder.h"
#include "image/mag_encoder.h"
#include "platform/memory_file_system.h"

namespace {

// Stripes and blocks with scattered noise, so that copies and literals both occur.
zrk::IndexedImage Scene(int width, int height) {
  zrk::IndexedImage image;
  image.width = width;
  image.height = height;
  std::uint32_t state = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      state = state * 1103515245u + 12345u;
      const bool noise = ((state >> 16) & 7) == 0;
      const int colour = noise ? static_cast<int>(state >> 24) : ((x / 5) ^ (y / 7)) + (x * y / 997);
      image.pixels.push_back(static_cast<std::uint8_t>(colour & 15));
    }
  }
  return image;
}

void DecodeMag(benchmark::State& state, int image_width, int image_height, int x1) {
  zrk::MemoryFileSystem fs;
  fs.files["b.mag"] = zrk::EncodeMag(Scene(image_width, image_height), {}, x1);
  zrk::PatternFile file;
  std::snprintf(file.FileName.data(), file.FileName.size(), "b.mag");
  file.Width = 255;
  file.Height = 255;
  zrk::BufferConsole console;
  std::vector<std::uint8_t> out;
  const std::int32_t block = zrk::BlockSize(file.Width, file.Height);
  out.reserve(static_cast<std::size_t>(block));
  for (auto _ : state) {
    out.clear();
    if (zrk::ConvertMag(file, fs, console, out) != 0) {
      state.SkipWithError("ConvertMag failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * block);
  state.counters["pixels"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * image_width * image_height, benchmark::Counter::kIsRate);
}

void BM_ConvertMag255(benchmark::State& state) { DecodeMag(state, 255, 255, 3); }
void BM_ConvertMagFullPage(benchmark::State& state) { DecodeMag(state, 640, 400, 0); }

BENCHMARK(BM_ConvertMag255);
BENCHMARK(BM_ConvertMagFullPage);

}  // namespace
