// Whole-file reads and writes over any file edge.
#include "base/file_system.h"

#include <algorithm>
#include <memory>

#include "base/byte_io.h"

namespace zrk {

std::unique_ptr<OutputFile> FileSystem::CreateNoFollow(const std::string& name, bool replace) {
  if (!replace && OpenRead(name) != nullptr) return nullptr;
  return CreateReplacing(name);
}

bool InputFile::Skip(std::uint64_t n) {
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(std::min<std::uint64_t>(n, 65536)));
  while (n > 0) {
    const std::optional<std::size_t> got =
        Read(scratch.data(), static_cast<std::size_t>(std::min<std::uint64_t>(n, scratch.size())));
    if (!got) return false;
    if (*got == 0) return true;
    n -= *got;
  }
  return true;
}

ReadStatus ReadFile(FileSystem& fs, const std::string& name, std::size_t limit, std::vector<std::uint8_t>& out) {
  std::unique_ptr<InputFile> file = fs.OpenRead(name);
  if (!file) return ReadStatus::kCannotOpen;
  out.clear();
  // Each piece is read into a block that is never cleared first and then appended: growing
  // `out` by a whole chunk before each read would write zeros over 64 KiB for every file,
  // however small.
  constexpr std::size_t kChunk = 65536;
  const std::unique_ptr<std::uint8_t[]> chunk(new std::uint8_t[kChunk]);
  while (out.size() < limit) {
    const std::size_t want = std::min(kChunk, limit - out.size());
    const std::optional<std::size_t> got = file->Read(chunk.get(), want);
    if (!got) return ReadStatus::kReadError;
    if (*got == 0) break;
    AppendBytes(out, std::span<const std::uint8_t>(chunk.get(), *got));
  }
  return ReadStatus::kOk;
}

bool ReadWholeFile(FileSystem& fs, const std::string& name, std::vector<std::uint8_t>& out) {
  return ReadFile(fs, name, SIZE_MAX, out) == ReadStatus::kOk;
}

bool WriteWholeFile(FileSystem& fs, const std::string& name, std::span<const std::uint8_t> bytes) {
  std::unique_ptr<OutputFile> file = fs.CreateReplacing(name);
  return file != nullptr && file->Write(bytes) && file->Commit();
}

}  // namespace zrk
