// Fuzz target: one stripped script line applied to a fresh resource set. The in-memory
// files hold the MAG files a "SetPalet=" line may name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/console.h"
#include "base/file_system.h"
#include "base/resource_set.h"
#include "fuzz_images.h"
#include "fuzz_support.h"
#include "script/script_keywords.h"
#include "script/script_reader.h"
#include "platform/memory_file_system.h"

namespace {

// The line as the reader would hand it over: it ends at a line feed, a comment, a zero
// byte or 0x1A, has no blanks or carriage returns, and holds at most kMaxLineLength bytes.
std::string StrippedLine(const std::uint8_t* data, std::size_t size) {
  std::string line;
  for (std::size_t i = 0; i < size && line.size() < zrk::kMaxLineLength; ++i) {
    char c = static_cast<char>(data[i]);
    if (c == '\n' || c == ';' || c == '\0' || c == 0x1A) break;
    if (c != ' ' && c != '\t' && c != '\r') line += c;
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zrk::fuzz::Require;
  static const auto kFiles = zrk::fuzz::PaletteFiles();
  zrk::MemoryFileSystem fs;
  fs.files = kFiles;
  zrk::BufferConsole console;
  zrk::ResourceSet set;
  zrk::InitResourceSet(set);

  const std::string line = StrippedLine(data, size);
  const std::int16_t result = zrk::ApplyScriptLine(set, line, fs, console);
  Require(result == 0 || result == -1 || result == -2, "result is 0, -1 or -2");
  Require(console.err.empty(), "nothing on the error stream");
  Require(fs.files == kFiles, "no file written or removed");
  // The later phases index the pattern files and the plane table with these values and
  // print the names as terminated text, so an accepted line must keep them in range.
  for (const zrk::PatternFile& f : set.PatternFile)
    Require(f.FileName.back() == '\0', "FileName stays terminated");
  if (result != 0) return 0;
  Require(set.Header.CharNo <= zrk::kMaxChars, "CharNo at most 4");
  for (const zrk::PatternPair& p : set.PatternPair) {
    Require(p.Pattern1 >= -1 && p.Pattern1 < zrk::kMaxPatternFiles, "Pattern1 names a file");
    Require(p.Pattern2 >= -1 && p.Pattern2 < zrk::kMaxPatternFiles, "Pattern2 names a file");
  }
  Require(set.XChangePlane >= -1 && set.XChangePlane <= 2, "XChangePlane is B, R, G or unset");
  Require(set.Header.Time >= 1, "Time stays 1 or more");
  return 0;
}
