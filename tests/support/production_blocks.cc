// The compiler's converters called on a file held in memory.
#include "support/production_blocks.h"

#include <cstdio>
#include <string>

#include "base/console.h"
#include "base/resource_set.h"
#include "image/ig_image.h"
#include "image/mag_decoder.h"
#include "image/pck_image.h"
#include "platform/memory_file_system.h"

namespace zrk::test {

// Puts the given bytes into an in-memory file system, describes them in a pattern entry and hands
// both to the converter that belongs to the format. The status and the appended bytes are returned
// unchecked, and the console text is dropped, so judging the outcome is left to the caller.
ProducedBlock ProductionBlock(reference::ImageFormat format, std::span<const std::uint8_t> file,
                              int block_width, int block_height) {
  using reference::ImageFormat;
  const char* name = format == ImageFormat::kIg ? "x.i_g" : format == ImageFormat::kPck ? "x.pck" : "x.mag";
  MemoryFileSystem fs;
  fs.files[name].assign(file.begin(), file.end());
  PatternFile pattern;
  // Must be the name the bytes were stored under above, or the converter would not find them.
  std::snprintf(pattern.FileName.data(), pattern.FileName.size(), "%s", name);
  pattern.DataOffset = 0;
  pattern.Width = static_cast<std::uint8_t>(block_width);
  pattern.Height = static_cast<std::uint8_t>(block_height);
  BufferConsole console;
  // The vector starts empty, so it ends up holding nothing but the converter's own output.
  ProducedBlock produced;
  switch (format) {
    case ImageFormat::kIg:
      produced.status = ConvertIg(pattern, fs, console, produced.appended);
      break;
    case ImageFormat::kPck:
      produced.status = ConvertPck(pattern, fs, console, produced.appended);
      break;
    case ImageFormat::kMag:
      produced.status = ConvertMag(pattern, fs, console, produced.appended);
      break;
  }
  return produced;
}

}  // namespace zrk::test
