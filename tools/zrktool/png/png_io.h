// PNG files in memory through libpng: reading any PNG (palette images keep their indexes,
// the rest come as 8-bit RGBA) and writing palette and RGB images.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/indexed_image.h"
#include "image/mag_encoder.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

// A decoded PNG.
struct PngPicture {
  int width = 0;
  int height = 0;
  bool indexed = false;              // a palette image
  std::vector<Rgb> palette;          // palette images: the PLTE entries
  std::vector<std::uint8_t> alpha;   // palette images: each entry's alpha (tRNS; 255 without)
  std::vector<std::uint8_t> pixels;  // palette images: one index per pixel; else R, G, B, A per pixel
};

enum class PngStatus {
  kOk,
  kNotPng,    // the bytes do not begin with the PNG signature
  kTooLarge,  // wider or higher than the limit; only width and height are filled in
  kBroken,    // libpng refused the file; `reason` says why
};

// Whether `bytes` begin with the 8-byte PNG signature.
bool HasPngSignature(std::span<const std::uint8_t> bytes);

// Decodes `bytes`. Grey and RGB images get alpha 255 (or 0 where their transparent colour
// is), 16-bit samples are scaled to 8 bits, and no gamma is applied. Images with a side over
// `max_side` are not decoded. The image data must inflate to exactly the rows the header
// declares: more or less is kBroken, and inflating stops one byte past those rows.
PngStatus ReadPng(std::span<const std::uint8_t> bytes, int max_side, PngPicture& out, std::string& reason);

// Why a decoded palette picture is faulty: an index without a palette entry. Nothing when
// every index has one, and for any other picture. Every PNG decoder of the tool ends with it.
inline std::optional<std::string> PaletteIndexFault(const PngPicture& picture) {
  if (!picture.indexed) return std::nullopt;
  for (std::uint8_t index : picture.pixels) {
    if (index >= picture.palette.size()) {
      return msg::PngIndexBeyondPalette(index, static_cast<int>(picture.palette.size()));
    }
  }
  return std::nullopt;
}

// An 8-bit palette PNG of `image` whose palette is `palette` (every index of the image must
// have an entry). Empty when libpng fails.
std::vector<std::uint8_t> EncodeIndexedPng(const IndexedImage& image, std::span<const Rgb> palette);

// An 8-bit RGB PNG of width x height pixels given as R, G, B bytes, rows top first.
std::vector<std::uint8_t> EncodeRgbPng(int width, int height, std::span<const std::uint8_t> rgb);

// Fills `indexes` (width bytes) with row `y` of a palette picture. The encoder asks for each
// row once, top first.
using IndexRowSource = std::function<void(int y, std::span<std::uint8_t> indexes)>;

// Takes the next bytes of an encoded PNG; false when they could not be kept, which ends the
// encoding.
using PngByteSink = std::function<bool(std::span<const std::uint8_t>)>;

// Encodes an 8-bit palette PNG of width x height pixels whose indexes `rows` draws one row at
// a time (every index must have an entry of `palette`, at most 256), and hands its bytes to
// `sink` as they are made, so that no more than a row of the picture is held at once. False
// when the encoder failed or the sink refused bytes.
bool StreamIndexedPng(int width, int height, std::span<const Rgb> palette, const IndexRowSource& rows,
                      const PngByteSink& sink);

}  // namespace zrk::tool
