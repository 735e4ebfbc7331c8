// Fuzz target: the whole compiler, from the command line to the resource file, over an
// in-memory folder holding a script and four images cut from the input, so that the
// checks, the placement loop and the layout all meet hostile values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/console.h"
#include "pipeline/driver.h"
#include "base/file_system.h"
#include "base/pattern_block.h"
#include "base/resource_set.h"
#include "fuzz_support.h"
#include "platform/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zrk::fuzz::Require;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  zrk::MemoryFileSystem fs;
  zrk::fuzz::PutParts(input, fs.files);
  const std::vector<std::uint8_t> previous = {'o', 'l', 'd', 0x1A};
  fs.files["s.zrk"] = previous;
  const auto inputs = fs.files;

  zrk::DriverInput run;
  run.args = {"s.zrc"};
  run.source_date_epoch = "722";
  zrk::BufferConsole console;
  const int status = zrk::RunZrkmake(run, fs, console);
  Require(status == 0 || status == 255, "exit status 0 or 255");

  // A second run over the same files says and writes the same: nothing depends on memory
  // that was never written.
  zrk::MemoryFileSystem again_fs;
  again_fs.files = inputs;
  zrk::BufferConsole again_console;
  Require(zrk::RunZrkmake(run, again_fs, again_console) == status, "the same status again");
  Require(again_console.out == console.out && again_console.err == console.err, "the same messages again");
  Require(again_fs.files == fs.files, "the same files again");

  // Only the resource file may change, and only on success.
  std::vector<std::uint8_t> written = fs.files["s.zrk"];
  fs.files["s.zrk"] = previous;
  Require(fs.files == inputs, "no other file written or removed");
  if (status == 255) {
    Require(written == previous, "a failed run leaves the previous file");
    return 0;
  }
  const std::string done = "Compleate\n";
  Require(console.out.size() >= done.size() &&
              console.out.compare(console.out.size() - done.size(), done.size(), done) == 0,
          "success ends with Compleate");
  Require(written.size() >= zrk::kHeaderSize, "the header is written");
  const std::size_t area = written.size() - zrk::kHeaderSize;
  Require(area <= static_cast<std::size_t>(zrk::kPatternAreaLimit), "the pattern area fits");
  const zrk::ResourceHeader header = zrk::ReadHeaderBytes(written.data());
  Require(header.CharNo >= 1 && header.CharNo <= zrk::kMaxChars, "1 to 4 characters");
  // Every offset the display program follows points at a whole block of its character's size.
  for (int c = 0; c < header.CharNo; ++c) {
    const zrk::CharRecord& r = header.CharRecord[c];
    const std::size_t block = static_cast<std::size_t>(zrk::BlockSize(r.SizeX, r.SizeY));
    for (std::uint16_t offset : {r.Pattern1Offset, r.Pattern2Offset, r.CurrentPatternOffset}) {
      Require(offset + block <= area, "a pattern offset points inside the pattern area");
    }
    Require(r.DispX >= 0 && r.DispX <= 640, "the character starts on the screen");
    Require(r.DispY >= 0 && r.DispY + r.SizeY <= 400, "the character lies inside the screen's height");
    // No two characters overlap, with the rectangle seven columns wider on the right.
    for (int k = 0; k < c; ++k) {
      const zrk::CharRecord& o = header.CharRecord[k];
      const bool overlap = o.DispX + o.SizeX + 7 > r.DispX && r.DispX + r.SizeX + 7 > o.DispX &&
                           o.DispY + o.SizeY > r.DispY && r.DispY + r.SizeY > o.DispY;
      Require(!overlap, "characters do not overlap");
    }
  }
  return 0;
}
