// Files held in memory behind the file edge, for tests, fuzzing and in-process runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/file_system.h"

namespace zrk {

// Files held in a map from name to bytes.
class MemoryFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenRead(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& name) override;
  // Held by name only: a taken name is refused, also at the commit, unless `replace`.
  std::unique_ptr<OutputFile> CreateNoFollow(const std::string& name, bool replace) override;
  // One reason for every failure: a missing name, a refused creation or write.
  std::string LastError() const override { return "refused by the in-memory file system"; }
  // Records the folder; folders hold no files of their own here.
  bool MakeFolder(const std::string& name) override;
  std::vector<std::string> ListFolder(const std::string& name) override;
  bool Exists(const std::string& name) override { return files.count(name) != 0; }

  // The files by name; tests put inputs here and read outputs back.
  std::map<std::string, std::vector<std::uint8_t>> files;
  // When set, a write to a committed output fails once this many bytes are written.
  std::size_t write_limit = SIZE_MAX;
  // Files whose reads fail once they reach this offset; the bytes before it read as usual.
  std::map<std::string, std::uint64_t> read_fails_at;
  // Names whose creation for writing is refused.
  std::vector<std::string> unwritable;
  // The folders made with MakeFolder.
  std::set<std::string> folders;
};

}  // namespace zrk
