// zrktool convert: PNG pictures as IG, PCK or MAG images on one palette, reduced and
// dithered where they need it, and the script lines that name them and give their colours.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/file_names.h"
#include "base/file_system.h"
#include "image/indexed_image.h"
#include "image/mag_encoder.h"
#include "image/quantizer.h"
#include "zrktool/png/png_io.h"

namespace zrk::tool {

// A set of pictures as colour numbers 0..7 on one palette.
struct ConvertedSet {
  std::vector<IndexedImage> images;       // one per picture, in order
  std::array<std::uint16_t, 16> words{};  // the palette as 0x0GRB words
  std::vector<std::string> warnings;      // what became of the colours, lines for the error stream
  // The pictures as mapped, R, G, B, A: partly transparent pixels made transparent or laid
  // over the background as the alpha threshold decides. Empty where the pictures kept their
  // own colour numbers.
  std::vector<std::vector<std::uint8_t>> seen;
};

// Converts `pictures` (named `names` in the messages) against one palette: a set of palette
// pictures that share their palette and use indexes 0..7 only keeps them, unless `options`
// asks for a palette of its own (`plain` false); any other set is mapped by colour.
// `dither_name` is the --dither value, for the messages.
ConvertedSet ConvertPictures(std::string_view command, std::span<const std::string> names,
                             std::span<const PngPicture> pictures, const QuantizeOptions& options, bool plain,
                             std::string_view dither_name);

// A picture as colour numbers, with its palette on the 4096-colour grid.
struct IndexedPicture {
  IndexedImage image;
  std::array<Rgb, 16> palette{};          // each component a multiple of 17
  std::array<std::uint16_t, 16> words{};  // the same palette as 0x0GRB words
  std::vector<std::string> warnings;      // lines for the error stream
};

// One picture converted on its own with the default options, as `convert IN OUT` does:
// index 0 for the most common colour of the border, the rest in order of first appearance,
// reduced to 8 colours when it has more. The format does not change the result; nothing is
// refused (the result is kept for the callers that expect an error line).
std::optional<std::string> IndexPicture(std::string_view command, const std::string& name,
                                        const PngPicture& picture, ImageKind kind, IndexedPicture& out);

// The preview of a converted set: each picture on a row of its own, the source on the left (as
// the conversion saw it: `seen`, where the set has it) and its colour numbers in `words` on
// the right, both scaled by the same whole factor, as R, G, B:
// `scale`, or for 0 a factor of 2..4 that enlarges small pictures most.
struct Preview {
  int width = 0;
  int height = 0;
  int scale = 1;
  std::vector<std::uint8_t> rgb;
};
Preview MakePreview(std::span<const PngPicture> pictures, const ConvertedSet& set, int scale = 0);

// Runs `zrktool convert` with the arguments after "convert"; returns the exit status.
int RunConvert(const std::vector<std::string>& args, FileSystem& fs, Console& console);

}  // namespace zrk::tool
