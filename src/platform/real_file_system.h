// The operating system's files behind the file edge. Each system has its own source for it;
// the build picks the one that fits.
#pragma once

#include <memory>
#include <string>

#include "base/file_system.h"

namespace zrk {

// The operating system's files. Output goes to a temporary file in the target's folder
// and is renamed over the target on commit.
class RealFileSystem final : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenRead(const std::string& name) override;
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& name) override;
  bool MakeFolder(const std::string& name) override;  // folder_*.cc
};

}  // namespace zrk
