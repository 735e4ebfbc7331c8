// Fuzz target: the PNG import of `zrktool convert`. The first input byte picks the output
// format (IG, PCK or MAG) and, when its bit 2 is clear, has the target put right the CRC of
// every chunk, so that mutations reach past libpng's CRC check; the rest is the PNG. A picture that reads must be whole and
// within the limits; one that converts must come back through `show` with the colours it
// was given (as colour numbers 0..7, which is what a block holds), on the 4096-colour grid.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "base/console.h"
#include "fuzz_support.h"
#include "platform/memory_file_system.h"
#include "zrktool/commands/convert_command.h"
#include "zrktool/png/png_io.h"
#include "zrktool/commands/show_command.h"
#include "image/quantizer.h"

namespace {

// Rewrites the CRC of every whole chunk after the signature.
void FixCrcs(std::vector<std::uint8_t>& png) {
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
                                 (std::uint32_t{png[at + 2]} << 8) | png[at + 3];
    if (length > png.size() - at - 12) return;
    const std::size_t end = at + 8 + length;
    const uLong crc = crc32(0, png.data() + at + 4, static_cast<uInt>(length + 4));
    for (int k = 0; k < 4; ++k) png[end + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
    at = end + 4;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using zrk::fuzz::Require;
  if (size < 1) return 0;
  static const char* const kOutputs[] = {"out.i_g", "out.pck", "out.mag"};
  const std::string output = kOutputs[data[0] % 3];
  std::vector<std::uint8_t> png(data + 1, data + size);
  if ((data[0] & 4) == 0) FixCrcs(png);

  zrk::tool::PngPicture picture;
  std::string reason;
  const zrk::tool::PngStatus read = zrk::tool::ReadPng(png, 255, picture, reason);
  if (read == zrk::tool::PngStatus::kOk) {
    Require(picture.width >= 1 && picture.width <= 255 && picture.height >= 1 && picture.height <= 255,
            "a picture that reads is 1..255 on each side");
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
    Require(picture.pixels.size() == pixels * (picture.indexed ? 1 : 4), "every pixel is there");
    if (picture.indexed) {
      Require(!picture.palette.empty() && picture.palette.size() <= 256, "a palette of 1..256 entries");
      for (std::uint8_t index : picture.pixels) Require(index < picture.palette.size(), "indexes in the palette");
    }
  } else if (read == zrk::tool::PngStatus::kTooLarge) {
    Require(picture.width > 255 || picture.height > 255, "too large only beyond 255");
  } else if (read == zrk::tool::PngStatus::kBroken) {
    Require(!reason.empty(), "a broken PNG has a reason");
  }

  zrk::MemoryFileSystem fs;
  fs.files["in.png"] = png;
  zrk::BufferConsole console;
  const int status = zrk::tool::RunConvert({"in.png", output}, fs, console);
  Require(status == 0 || status == 1, "convert exits with 0 or 1");
  if (status == 1) {
    Require(fs.files.count(output) == 0, "a refused picture writes nothing");
    Require(console.out.empty() && !console.err.empty() && console.err.back() == '\n', "one error line");
    return 0;
  }
  Require(read == zrk::tool::PngStatus::kOk, "only a picture that reads converts");
  Require(console.out.rfind("SetPalet=", 0) == 0, "the palette line is printed");

  zrk::BufferConsole show_console;
  Require(zrk::tool::RunShow({output, "-o", "back.png"}, fs, show_console) == 0, "the output shows");
  zrk::tool::PngPicture back;
  Require(zrk::tool::ReadPng(fs.files["back.png"], 255, back, reason) == zrk::tool::PngStatus::kOk,
          "the shown picture reads");
  Require(back.indexed && back.width == picture.width && back.height == picture.height,
          "the shown picture has the picture's size");
  // The picture's colours map to colour numbers one way: the same grid colour to the same
  // number, transparency to 0; a palette picture of indexes 0..7 keeps them; and where the
  // opaque colours fit beside the background, different colours take different numbers.
  std::map<std::uint32_t, std::uint8_t> number_of;
  std::map<std::uint8_t, std::uint32_t> colour_of;
  bool low_indexes = picture.indexed;
  for (std::uint8_t index : picture.pixels) low_indexes = low_indexes && index < 8;
  std::map<std::uint32_t, int> opaque;
  const auto key = [&](std::size_t i) -> std::uint32_t {
    if (picture.indexed) {
      const zrk::Rgb& c = picture.palette[picture.pixels[i]];
      return zrk::SnapToGrid(c.r, c.g, c.b);
    }
    const std::uint8_t* p = picture.pixels.data() + 4 * i;
    return p[3] == 0 ? 0x10000u : zrk::SnapToGrid(p[0], p[1], p[2]);
  };
  for (std::size_t i = 0; i < back.pixels.size(); ++i) {
    if (key(i) != 0x10000u) ++opaque[key(i)];
  }
  for (std::size_t i = 0; i < back.pixels.size(); ++i) {
    const std::uint32_t colour = key(i);
    const std::uint8_t number = back.pixels[i];
    Require(number < 8, "a block holds colour numbers 0..7");
    if (low_indexes) Require(number == picture.pixels[i], "a palette picture of indexes 0..7 keeps them");
    if (colour == 0x10000u) Require(number == 0, "transparent pixels are colour 0");
    // (Kept indexes may give one colour two numbers, as the picture had them.)
    auto [it, added] = number_of.emplace(colour, number);
    Require(low_indexes || it->second == number, "one colour, one number");
    if (!low_indexes && colour != 0x10000u && opaque.size() <= 7) {
      auto [back_it, back_added] = colour_of.emplace(number, colour);
      Require(back_it->second == colour, "different colours, different numbers");
    }
  }
  return 0;
}
