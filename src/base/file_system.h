// The file edge: opening files for reading from start to end, and replacing a file in one
// step. The operating system's files and an in-memory set of files implement it
// (platform/), so that every phase can run on bytes held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zrk {

// A file opened for reading, read once from its start towards its end.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads the next bytes, at most `n` of them, into `dst`: how many were read (0 at the end
  // of the file), or nothing when the read failed.
  virtual std::optional<std::size_t> Read(std::uint8_t* dst, std::size_t n) = 0;
  // Passes over the next `n` bytes without keeping them; false when that failed. Passing the
  // end of the file is no failure: the next Read then finds the end. A file that can be
  // positioned moves there; this default reads the bytes through.
  virtual bool Skip(std::uint64_t n);
};

// A file being written. Nothing is visible under the target name until Commit()
// succeeds; an output that is destroyed without a successful Commit() leaves the target
// as it was and no temporary file behind.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Appends bytes; false when the write was refused.
  virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
  // Flushes, closes and puts the file in place of the target; false on any failure.
  virtual bool Commit() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens `name` for reading as raw bytes; nullptr when it cannot be opened.
  virtual std::unique_ptr<InputFile> OpenRead(const std::string& name) = 0;
  // Starts writing a file that will replace `name`; nullptr when it cannot be created.
  virtual std::unique_ptr<OutputFile> CreateReplacing(const std::string& name) = 0;
  // Starts writing a file under `name` itself, never through a symbolic link there: a name
  // that is taken is refused (nullptr) unless `replace`, and then only a regular file or a
  // link is replaced, the link itself and not what it leads to. Files that have no links
  // (in memory) are refused when they exist and `replace` is false.
  virtual std::unique_ptr<OutputFile> CreateNoFollow(const std::string& name, bool replace);
  // True when `a` and `b` name one and the same existing file, by whatever path or link.
  // Files held only by name (in memory) are the same when their names are equal.
  virtual bool SameFile(const std::string& a, const std::string& b) { return a == b; }
  // Why the last failed call (an open, a write, a commit) failed, in the system's words,
  // e.g. "Permission denied". Ask right after the failure.
  virtual std::string LastError() const { return "the file system gave no reason"; }
  // Makes the folder `name` and any missing folders above it; true when it exists as a
  // folder afterwards. A file system without folders refuses.
  virtual bool MakeFolder(const std::string& /*name*/) { return false; }
  // The names of the files in the folder `name` ("." for the current one), without the
  // folder; empty when it cannot be read. Only for suggestions: nothing is opened.
  virtual std::vector<std::string> ListFolder(const std::string& /*name*/) { return {}; }
  // Whether `name` exists, without opening it (a pipe or a device is not read); this
  // default opens it.
  virtual bool Exists(const std::string& name) { return OpenRead(name) != nullptr; }
};

// How reading a file from its start came out.
enum class ReadStatus { kOk, kCannotOpen, kReadError };

// Reads `name` from its start into `out`, at most `limit` bytes, in a few large reads.
ReadStatus ReadFile(FileSystem& fs, const std::string& name, std::size_t limit, std::vector<std::uint8_t>& out);

// Reads a whole file into `out`; false when it cannot be opened or read.
bool ReadWholeFile(FileSystem& fs, const std::string& name, std::vector<std::uint8_t>& out);

// Writes `bytes` as the whole file `name`, replacing it only when every byte was written;
// false (and `name` as it was) when that fails.
bool WriteWholeFile(FileSystem& fs, const std::string& name, std::span<const std::uint8_t> bytes);

}  // namespace zrk
