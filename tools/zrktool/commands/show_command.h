// zrktool show: one source image as the compiler sees it, the block it builds from the
// image, written as a palette PNG.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"
#include "image/indexed_image.h"
#include "image/mag_encoder.h"

namespace zrk::tool {

// A block as colour numbers 0..7, with the palette it is shown in.
struct ShownImage {
  IndexedImage pixels;
  std::array<Rgb, 16> palette{};
};

// Builds the block of the image file `name` at its own size, or at `width` x `height`
// where given, as the compiler's converters build it. Returns the error line (from
// tool_messages) when the file cannot be read, is of the wrong kind or is too large.
std::optional<std::string> ShowImage(std::string_view command, FileSystem& fs, const std::string& name,
                                     std::optional<int> width, std::optional<int> height, ShownImage& out);

// Runs `zrktool show` with the arguments after "show"; returns the exit status.
int RunShow(const std::vector<std::string>& args, FileSystem& fs, Console& console);

}  // namespace zrk::tool
