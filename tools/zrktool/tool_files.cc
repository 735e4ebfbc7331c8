// Output through the file system's replace-on-commit files.
#include "zrktool/tool_files.h"

#include <memory>

namespace zrk::tool {

bool WriteFileReplacing(FileSystem& fs, const std::string& name, std::span<const std::uint8_t> bytes) {
  std::unique_ptr<OutputFile> file = fs.CreateReplacing(name);
  return file != nullptr && file->Write(bytes) && file->Commit();
}

}  // namespace zrk::tool
