// Fuzz target: a whole script, as bytes, read and applied by the line reader. The
// in-memory files also hold the MAG files a "SetPalet=" line may name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/console.h"
#include "base/file_system.h"
#include "base/resource_set.h"
#include "fuzz_images.h"
#include "fuzz_support.h"
#include "script/script_reader.h"
#include "platform/memory_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zrk::fuzz::Require;
  static const auto kFiles = zrk::fuzz::PaletteFiles();
  zrk::MemoryFileSystem fs;
  fs.files = kFiles;
  fs.files["s.zrc"].assign(data, data + size);
  const auto files_before = fs.files;
  zrk::BufferConsole console;
  zrk::ResourceSet set;
  zrk::InitResourceSet(set);

  const std::int16_t result = zrk::ReadScript(set, "s.zrc", fs, console);
  Require(result == 0 || result == -1, "result is 0 or -1");
  Require(fs.files == files_before, "no file written or removed");
  Require(console.err.empty(), "nothing on the error stream");
  // Every rejection names the script and its line; a script that was read is silent
  // unless a line warned.
  if (result == -1) {
    Require(console.out.find("Error s.zrc ") != std::string::npos, "a rejection names the script");
    Require(!console.out.empty() && console.out.back() == '\n', "the rejection ends its line");
    return 0;
  }
  for (const zrk::PatternFile& f : set.PatternFile)
    Require(f.FileName.back() == '\0', "FileName stays terminated");
  Require(set.Header.CharNo <= zrk::kMaxChars, "CharNo at most 4");
  for (const zrk::PatternPair& p : set.PatternPair) {
    Require(p.Pattern1 >= -1 && p.Pattern1 < zrk::kMaxPatternFiles, "Pattern1 names a file");
    Require(p.Pattern2 >= -1 && p.Pattern2 < zrk::kMaxPatternFiles, "Pattern2 names a file");
  }
  Require(set.XChangePlane >= -1 && set.XChangePlane <= 2, "XChangePlane is B, R, G or unset");
  Require(set.Header.Time >= 1, "Time stays 1 or more");

  // Reading the same bytes again must give the same header: nothing depends on memory
  // that was never written.
  zrk::ResourceSet again;
  zrk::InitResourceSet(again);
  zrk::BufferConsole quiet;
  Require(zrk::ReadScript(again, "s.zrc", fs, quiet) == 0, "a second read succeeds too");
  Require(zrk::WriteHeaderBytes(again.Header) == zrk::WriteHeaderBytes(set.Header), "the same header again");
  return 0;
}
