// The body shared by the three image targets: the first two input bytes are the block's
// width and height, the rest is the image file. The file is probed, then converted, and
// the converter must append exactly one block or nothing; converting the file as read in
// ranges must give what converting all its bytes gives, and bytes added past the end of a
// file that held every byte the block takes must change nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "base/console.h"
#include "base/file_bytes.h"
#include "base/file_names.h"
#include "base/file_system.h"
#include "base/pattern_block.h"
#include "base/resource_set.h"
#include "fuzz_support.h"
#include "image/image_file.h"
#include "platform/memory_file_system.h"

namespace zrk::fuzz {

using ProbeFn = std::int16_t (*)(ByteStream&, std::int16_t&, std::int16_t&, Console&);
using ConvertFn = std::int16_t (*)(const PatternFile&, FileSystem&, Console&, std::vector<std::uint8_t>&);

struct ImageOutcome {
  std::int16_t probe = 0;
  std::int16_t convert = 0;
  std::int16_t width = -1;   // as probed
  std::int16_t height = -1;
  int block_width = 0;
  int block_height = 0;
  std::vector<std::uint8_t> file;
  std::vector<std::uint8_t> block;  // what the converter appended
  BufferConsole probe_console;
  BufferConsole convert_console;
};

inline ImageOutcome ProbeAndConvert(const std::uint8_t* data, std::size_t size, const char* name,
                                    ProbeFn probe, ConvertFn convert) {
  ImageOutcome outcome;
  if (size < 2) return outcome;
  MemoryFileSystem fs;
  outcome.file.assign(data + 2, data + size);
  fs.files[name] = outcome.file;

  ByteStream in(outcome.file);
  outcome.probe = probe(in, outcome.width, outcome.height, outcome.probe_console);
  Require(outcome.probe == 0 || outcome.probe == -1, "probe result is 0 or -1");
  Require(outcome.probe == 0 || !outcome.probe_console.out.empty(), "a failed probe says why");
  Require(outcome.probe == -1 || outcome.probe_console.out.empty(), "a passed probe is silent");

  PatternFile pattern;
  std::snprintf(pattern.FileName.data(), pattern.FileName.size(), "%s", name);
  pattern.DataOffset = 0;
  pattern.Width = data[0];
  pattern.Height = data[1];
  outcome.block_width = data[0];
  outcome.block_height = data[1];
  // The block is appended behind what the output already holds.
  const std::vector<std::uint8_t> before = {0x5A, 0xA5, 0x00};
  std::vector<std::uint8_t> out = before;
  outcome.convert = convert(pattern, fs, outcome.convert_console, out);
  Require(outcome.convert == 0 || outcome.convert == -1, "converter result is 0 or -1");
  Require(std::equal(before.begin(), before.end(), out.begin()), "earlier output bytes are kept");
  const std::size_t want =
      outcome.convert == 0 ? static_cast<std::size_t>(3 * data[1] * ((data[0] + 7) / 8)) : 0;
  Require(out.size() == before.size() + want, "exactly one block of 3 * h * ((w + 7) / 8), or nothing");
  Require(outcome.convert == 0 || !outcome.convert_console.out.empty(), "a failed conversion says why");
  outcome.block.assign(out.begin() + static_cast<std::ptrdiff_t>(before.size()), out.end());

  // The ranges read from the file are all the converter needs.
  const ImageKind kind = ImageKindOf(name);
  BufferConsole whole_console;
  std::vector<std::uint8_t> whole;
  const std::int16_t whole_status =
      AppendImageBlock(kind, FileBytes(outcome.file), name, data[0], data[1], whole_console, whole);
  Require(whole_status == outcome.convert, "the whole file converts as its ranges do");
  Require(whole == outcome.block, "the whole file gives the block its ranges give");
  return outcome;
}

// Converts `file` with `tail` appended, at the outcome's block size.
inline std::vector<std::uint8_t> ConvertExtended(const ImageOutcome& r, const char* name, std::size_t tail) {
  std::vector<std::uint8_t> longer = r.file;
  longer.insert(longer.end(), tail, 0xA7);
  BufferConsole console;
  std::vector<std::uint8_t> out;
  AppendImageBlock(ImageKindOf(name), FileBytes(longer), name, r.block_width, r.block_height, console, out);
  return out;
}

// Checks a converted three-plane block against the file, byte for byte, as the format lays
// the rows out: row r of plane p at first_row + plane_step * p + row_step * r, row_bytes
// bytes each, the last one ANDed with `edge`; 0 outside the image. Checking stops at the
// first byte the file does not hold (what follows it repeats earlier bytes). Returns whether
// every image byte of the block lay inside the file.
inline bool CheckPlanarBlock(const ImageOutcome& r, std::int16_t height, std::int16_t width, std::uint64_t first_row,
                             std::uint64_t plane_step, std::uint64_t row_step, std::uint8_t edge) {
  const int row_bytes = static_cast<std::int16_t>(width + 7) / 8;  // a 16-bit machine's sum and quotient
  const int block_row_bytes = (r.block_width + 7) / 8;
  for (int p = 0; p < 3; ++p) {
    for (int y = 0; y < r.block_height; ++y) {
      for (int j = 0; j < block_row_bytes; ++j) {
        const std::uint8_t got =
            r.block[(static_cast<std::size_t>(p) * r.block_height + y) * block_row_bytes + j];
        if (y >= height || j >= row_bytes) {
          Require(got == 0, "a block byte outside the image is 0");
          continue;
        }
        const std::uint64_t at = first_row + plane_step * p + row_step * y + j;
        if (at >= r.file.size()) return false;
        const std::uint8_t mask = j == row_bytes - 1 ? edge : 0xFF;
        Require(got == (r.file[at] & mask), "a block byte is the file's byte of that row");
      }
    }
  }
  return true;
}

}  // namespace zrk::fuzz
