// zrktool convert: a PNG picture as an IG, PCK or MAG image, and the SetPalet line that
// gives its colours.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/file_names.h"
#include "base/file_system.h"
#include "image/indexed_image.h"
#include "image/mag_encoder.h"
#include "zrktool/png/png_io.h"

namespace zrk::tool {

// A picture as colour numbers, with its palette reduced to 4 bits per channel.
struct IndexedPicture {
  IndexedImage image;
  std::array<Rgb, 16> palette{};          // each component a multiple of 17
  std::array<std::uint16_t, 16> words{};  // the same palette as 0x0GRB words
  std::vector<std::string> warnings;      // lines for the error stream
};

// Gives every pixel of `picture` a colour number for an image of `kind`: a palette PNG
// keeps its indexes, any other is indexed by its colours (index 0 for the most common
// colour of the border, the rest in order of first appearance). Returns the error line
// when the picture has more colours (or palette entries) than the format holds.
std::optional<std::string> IndexPicture(std::string_view command, const std::string& name,
                                        const PngPicture& picture, ImageKind kind, IndexedPicture& out);

// Runs `zrktool convert` with the arguments after "convert"; returns the exit status.
int RunConvert(const std::vector<std::string>& args, FileSystem& fs, Console& console);

}  // namespace zrk::tool
