// Fuzz target: the palette of a MAG file imported into SetPalet.
#include <cstddef>
#include <cstdint>

#include "base/console.h"
#include "base/file_system.h"
#include "base/resource_set.h"
#include "fuzz_support.h"
#include "image/mag_header.h"
#include "platform/memory_file_system.h"

// Treats the whole input as a MAG file and loads its palette into a freshly initialised resource
// set, then compares serialised headers: a failure must leave them unchanged, a success may alter
// SetPalet alone.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zrk::fuzz::Require;
  zrk::MemoryFileSystem fs;
  fs.files["p.mag"].assign(data, data + size);
  zrk::BufferConsole console;
  zrk::ResourceSet set;
  zrk::InitResourceSet(set);
  // Taken before the import, because the failure branch compares against the untouched header.
  const auto before = zrk::WriteHeaderBytes(set.Header);

  const std::int16_t result = zrk::LoadMagPalette(set, "p.mag", fs, console);
  Require(result == 0 || result == -1, "result is 0 or -1");
  Require(console.err.empty(), "nothing on the error stream");
  if (result == -1) {
    Require(zrk::WriteHeaderBytes(set.Header) == before, "a failed import changes nothing");
    Require(console.out.find("Error file name : [p.mag]\n") != std::string::npos, "a failure names the file");
    return 0;
  }
  Require(console.out.empty(), "a good import is silent");
  // Each component has four bits, so the top four bits of a word must be zero.
  for (std::uint16_t word : set.Header.SetPalet.Entry) Require(word <= 0x0FFF, "palette words are 0GRB");
  // A second fresh set receives just the imported palette; if the import had touched another
  // serialised header field, the two byte images would differ.
  zrk::ResourceSet check;
  zrk::InitResourceSet(check);
  check.Header.SetPalet = set.Header.SetPalet;
  Require(zrk::WriteHeaderBytes(check.Header) == zrk::WriteHeaderBytes(set.Header), "only SetPalet changes");
  return 0;
}
