// Files of the browser edition: the in-memory files under path names as a command line
// uses them. '/' and '\' separate folders (a '\' that is the second byte of a Shift-JIS
// character does not), "." and ".." are resolved, and the names the programs open start in
// the working folder. A ".." above the top folder stays at the top. A folder exists while it
// holds a file, and no file can be written in its place nor inside a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"
#include "platform/memory_file_system.h"

namespace zrk::web {

// The path `name` as seen from the folder `cwd` (itself a resolved path), resolved to its
// folder names joined by '/', without a leading '/'.
std::string ResolvePath(std::string_view cwd, std::string_view name);

class WebFileSystem final : public FileSystem {
 public:
  // `cwd`: the working folder, resolved from the top.
  explicit WebFileSystem(std::string_view cwd);

  std::unique_ptr<InputFile> OpenRead(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& name) override;
  // Folders here are the paths of the files they hold: any name but a file's (and the top)
  // can be one.
  bool MakeFolder(const std::string& name) override;
  std::vector<std::string> ListFolder(const std::string& name) override;

  // Why a file given to a run was not taken.
  enum class PutResult { kOk, kTopFolder, kTwice, kFileAndFolder };
  // Adds the file `name`, resolved from the top folder. Refused: a name that resolves to the
  // top folder itself, a name given twice (as resolved), and a name that is a file and also
  // a folder of another file.
  PutResult Put(std::string_view name, std::vector<std::uint8_t> data);
  // The bytes of the resolved name `path`; nullptr when there is no such file.
  const std::vector<std::uint8_t>* Find(const std::string& path) const;
  // The resolved names of the files that runs wrote, in the order first written.
  const std::vector<std::string>& Written() const { return written_; }

 private:
  // Whether some file lies inside the folder `path`.
  bool HoldsFiles(const std::string& path) const;
  // Whether a folder on the way to `path` is a file.
  bool InsideAFile(const std::string& path) const;

  std::string cwd_;
  MemoryFileSystem memory_;
  std::vector<std::string> written_;
};

}  // namespace zrk::web
