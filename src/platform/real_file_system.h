// The operating system's files behind the file edge. Each system has its own source for it;
// the build picks the one that fits.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/file_system.h"
#include "platform/name_text.h"

namespace zrk {

// The operating system's files. A regular file (or the file a symbolic link at the name
// leads to) is replaced by a complete new file beside it, renamed over it on commit; an
// output that is not a regular file (a device, a FIFO) is written in place.
class RealFileSystem final : public FileSystem {
 public:
  // `program` names the temporary files ("." program "-XXXXXX"). Creating the file system
  // also makes a refused write past the file size limit a failed write, not a fatal signal.
  explicit RealFileSystem(std::string program = "zrkmake");
  // Names spelt as `names` says (the default is CP932); only Windows converts them.
  RealFileSystem(std::string program, NameText names) : RealFileSystem(std::move(program)) { names_ = names; }
  std::unique_ptr<InputFile> OpenRead(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateNoFollow(const std::string& name, bool replace) override;
  bool MakeFolder(const std::string& name) override;  // folder_*.cc
  std::vector<std::string> ListFolder(const std::string& name) override;  // folder_*.cc
  bool Exists(const std::string& name) override;                          // folder_*.cc
  bool SameFile(const std::string& a, const std::string& b) override;
  std::string LastError() const override;

 private:
  std::string program_;
  [[maybe_unused]] NameText names_ = NameText::kCp932;
};

}  // namespace zrk
