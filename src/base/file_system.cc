// Whole-file reads and writes over any file edge.
#include "base/file_system.h"

namespace zrk {

bool ReadWholeFile(FileSystem& fs, const std::string& name, std::vector<std::uint8_t>& out) {
  std::unique_ptr<InputFile> file = fs.OpenRead(name);
  if (!file) return false;
  out.clear();
  std::uint8_t chunk[65536];
  for (;;) {
    std::size_t got = file->ReadAt(out.size(), chunk, sizeof chunk);
    out.insert(out.end(), chunk, chunk + got);
    if (got < sizeof chunk) return true;
  }
}

bool WriteWholeFile(FileSystem& fs, const std::string& name, std::span<const std::uint8_t> bytes) {
  std::unique_ptr<OutputFile> file = fs.CreateReplacing(name);
  return file != nullptr && file->Write(bytes) && file->Commit();
}

}  // namespace zrk
