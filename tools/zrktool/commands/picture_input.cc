// A PNG picture read no further than kMaxPngBytes and decoded.
#include "zrktool/commands/picture_input.h"

#include "zrktool/io/exit_status.h"
#include "zrktool/io/tool_input.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

// Works in two stages, a read capped at kMaxPngBytes and then the decode; a failure in either ends
// in an exit status, and an empty optional means `picture` was decoded.
std::optional<int> LoadPicture(std::string_view command, const std::string& name, FileSystem& fs,
                               Console& console, PngPicture& picture) {
  std::vector<std::uint8_t> bytes;
  // Over the limit, the leading bytes decide the message: only data with the PNG signature is
  // reported as a PNG that is too large.
  const auto too_large = [&](std::span<const std::uint8_t> head) {
    return HasPngSignature(head) ? msg::PngTooLarge(command, name, kMaxPngBytes) : msg::NotPng(command, name);
  };
  if (auto stop = ReadInput(command, name, kMaxPngBytes, fs, console, bytes, too_large)) return stop;
  std::string reason;
  switch (ReadPng(bytes, kMaxPictureSide, picture, reason)) {
    case PngStatus::kOk:
      return std::nullopt;
    case PngStatus::kNotPng:
      console.Err(msg::NotPng(command, name));
      return kExitBadInput;
    case PngStatus::kTooLarge:
      // The size in this message comes from `picture`, so its fields can be set even though the
      // load failed.
      console.Err(msg::ImageTooLarge(command, name, picture.width, picture.height));
      return kExitBadInput;
    case PngStatus::kBroken:
      console.Err(msg::PngBroken(command, name, reason));
      return kExitBadInput;
  }
  return kExitBadInput;
}

}  // namespace zrk::tool
