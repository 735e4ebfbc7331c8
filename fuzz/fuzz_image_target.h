// The body shared by the three image targets: the first two input bytes are the block's
// width and height, the rest is the image file. The file is probed, then converted, and
// the converter must append exactly one block or nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/console.h"
#include "base/file_system.h"
#include "base/pattern_block.h"
#include "base/resource_set.h"
#include "fuzz_support.h"
#include "platform/memory_file_system.h"

namespace zrk::fuzz {

using ProbeFn = std::int16_t (*)(ByteStream&, std::int16_t&, std::int16_t&, Console&);
using ConvertFn = std::int16_t (*)(const PatternFile&, FileSystem&, Console&, std::vector<std::uint8_t>&);

struct ImageOutcome {
  std::int16_t probe = 0;
  std::int16_t convert = 0;
  BufferConsole probe_console;
  BufferConsole convert_console;
};

inline ImageOutcome ProbeAndConvert(const std::uint8_t* data, std::size_t size, const char* name,
                                    ProbeFn probe, ConvertFn convert) {
  ImageOutcome outcome;
  if (size < 2) return outcome;
  MemoryFileSystem fs;
  fs.files[name].assign(data + 2, data + size);

  std::unique_ptr<InputFile> file = fs.OpenRead(name);
  ByteStream in(*file);
  std::int16_t width = -1, height = -1;
  outcome.probe = probe(in, width, height, outcome.probe_console);
  Require(outcome.probe == 0 || outcome.probe == -1, "probe result is 0 or -1");
  Require(outcome.probe == 0 || !outcome.probe_console.out.empty(), "a failed probe says why");
  Require(outcome.probe == -1 || outcome.probe_console.out.empty(), "a passed probe is silent");

  PatternFile pattern;
  std::snprintf(pattern.FileName.data(), pattern.FileName.size(), "%s", name);
  pattern.DataOffset = 0;
  pattern.Width = data[0];
  pattern.Height = data[1];
  // The block is appended behind what the output already holds.
  const std::vector<std::uint8_t> before = {0x5A, 0xA5, 0x00};
  std::vector<std::uint8_t> out = before;
  outcome.convert = convert(pattern, fs, outcome.convert_console, out);
  Require(outcome.convert == 0 || outcome.convert == -1, "converter result is 0 or -1");
  Require(std::equal(before.begin(), before.end(), out.begin()), "earlier output bytes are kept");
  const std::size_t want =
      outcome.convert == 0 ? static_cast<std::size_t>(BlockSize(pattern.Width, pattern.Height)) : 0;
  Require(out.size() == before.size() + want, "exactly one block, or nothing after a failure");
  Require(outcome.convert == 0 || !outcome.convert_console.out.empty(), "a failed conversion says why");
  return outcome;
}

}  // namespace zrk::fuzz
