// Output through the file system's replace-on-commit files, or to standard output.
#include "zrktool/io/tool_files.h"

#include <memory>

#include "zrktool/io/exit_status.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

int WritePngOutput(FileSystem& fs, Console& console, std::string_view command, const std::string& output,
                   const std::vector<std::uint8_t>& png) {
  if (png.empty()) {
    console.Err(msg::PngEncodeFailed(command, output));
    return kExitBadInput;
  }
  if (output == kStandardOutput) {
    // The program checks at its end that standard output took every byte.
    console.Out(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    return kExitOk;
  }
  if (!WriteWholeFile(fs, output, png)) {
    console.Err(msg::CantWrite(command, output, fs.LastError()));
    return kExitBadInput;
  }
  return kExitOk;
}

}  // namespace zrk::tool
