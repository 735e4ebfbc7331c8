// Bounded reads of zrktool's inputs.
#include "zrktool/io/tool_input.h"

#include "zrktool/io/exit_status.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

InputStatus ReadBoundedFile(FileSystem& fs, const std::string& name, std::size_t limit,
                            std::vector<std::uint8_t>& out) {
  // One byte beyond the limit tells a file of exactly `limit` bytes from a longer one. The
  // room is taken at once: growing by doubling would copy the bytes and, for a file at the
  // limit, hold them twice. (Memory the file does not fill is never touched.)
  out.reserve(limit + 1);
  switch (ReadFile(fs, name, limit + 1, out)) {
    case ReadStatus::kOk:
      break;
    case ReadStatus::kCannotOpen:
      return InputStatus::kCantOpen;
    case ReadStatus::kReadError:
      return InputStatus::kCantRead;
  }
  if (out.size() <= limit) return InputStatus::kOk;
  out.resize(limit);
  return InputStatus::kTooLarge;
}

std::optional<int> ReadInput(std::string_view command, const std::string& name, std::size_t limit, FileSystem& fs,
                             Console& console, std::vector<std::uint8_t>& out,
                             const std::function<std::string(std::span<const std::uint8_t>)>& too_large) {
  switch (ReadBoundedFile(fs, name, limit, out)) {
    case InputStatus::kOk:
      return std::nullopt;
    case InputStatus::kCantOpen:
      console.Err(msg::CantOpen(command, name, fs.LastError()));
      return kExitBadInput;
    case InputStatus::kCantRead:
      console.Err(msg::CantRead(command, name, fs.LastError()));
      return kExitBadInput;
    case InputStatus::kTooLarge:
      console.Err(too_large(out));
      return kExitBadInput;
  }
  return kExitBadInput;
}

}  // namespace zrk::tool
