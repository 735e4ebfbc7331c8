// Conversion speed of IG and PCK images into pattern blocks: a 255 x 255 image from an
// in-memory file, measured in bytes of block output per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"
#include "base/pattern_block.h"
#include "image/ig_image.h"
#include "image/pck_image.h"
#include "platform/memory_file_system.h"

namespace zrk {
namespace {

// The fixed seed gives both benchmarks identical pixels in every run, so their results stay
// comparable.
IndexedImage NoiseImage(int width, int height) {
  IndexedImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  std::uint32_t state = 12345;
  for (std::uint8_t& p : image.pixels) {
    state = state * 1103515245u + 12345u;
    // Takes bits 16 to 19, giving colours 0 to 15; the low bits of this generator repeat after a
    // few steps.
    p = static_cast<std::uint8_t>((state >> 16) & 15);
  }
  return image;
}

using Converter = std::int16_t (*)(const PatternFile&, FileSystem&, Console&, std::vector<std::uint8_t>&);

void RunConversion(benchmark::State& state, const char* name, std::vector<std::uint8_t> bytes,
                   Converter convert) {
  MemoryFileSystem fs;
  // Stored under the name that goes into file.FileName below, which is how the converter is told
  // what to open.
  fs.files[name] = std::move(bytes);
  PatternFile file;
  for (int i = 0; name[i] != '\0'; ++i) file.FileName[i] = name[i];
  file.Width = 255;
  file.Height = 255;
  BufferConsole console;
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(BlockSize(file.Width, file.Height)));
  for (auto _ : state) {
    // Keeps the capacity reserved above, so the timed loop does not pay for regrowing the buffer.
    out.clear();
    if (convert(file, fs, console, out) != 0) {
      state.SkipWithError("conversion failed");
      // SkipWithError does not leave the loop by itself.
      break;
    }
    // Exposes the buffer so that ClobberMemory makes the compiler treat its writes as observed.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * BlockSize(file.Width, file.Height));
}

// Encoding happens while the arguments are evaluated, outside the timed loop.
void BM_ConvertPck255(benchmark::State& state) {
  RunConversion(state, "bench.pck", EncodePck(NoiseImage(255, 255)), ConvertPck);
}
BENCHMARK(BM_ConvertPck255);

void BM_ConvertIg255(benchmark::State& state) {
  RunConversion(state, "bench.i_g", EncodeIg(NoiseImage(255, 255)), ConvertIg);
}
BENCHMARK(BM_ConvertIg255);

}  // namespace
}  // namespace zrk
