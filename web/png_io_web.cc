// zrktool's PNG edge in the browser edition: the decoding and encoding are done by the
// JavaScript side (the module hands its PNG codec to the runtime as Module.zrkPng), and the
// tool's code around them is the same as on the command line.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "zrktool/png/png_chunks.h"
#include "zrktool/png/png_io.h"
#include "zrktool/text/tool_messages.h"

namespace {

// Decodes the PNG at `bytes` and keeps the result on the JavaScript side; returns 0 and
// fills width, height and the palette size (-1 for a picture without palette), or the
// length of the error text (negated) that zrk_png_take_error copies out.
EM_JS(int, zrk_png_decode, (const std::uint8_t* bytes, std::size_t size, int* info), {
  // The codec copies what it decodes (the picture's chunks, without its texts).
  const result = Module['zrkPng'].decode(HEAPU8.subarray(bytes, bytes + size));
  Module['zrkPngResult'] = result;
  if (result.error !== undefined) {
    result.errorBytes = new TextEncoder().encode(result.error);
    return -1 - result.errorBytes.length;
  }
  HEAP32[info >> 2] = result.width;
  HEAP32[(info >> 2) + 1] = result.height;
  HEAP32[(info >> 2) + 2] = result.palette ? result.palette.length / 3 : -1;
  return 0;
});

// Copies the kept result: the palette (3 bytes per entry), its alpha (1 byte per entry) and
// the pixels.
EM_JS(void, zrk_png_take, (std::uint8_t* palette, std::uint8_t* alpha, std::uint8_t* pixels), {
  const result = Module['zrkPngResult'];
  if (result.palette) HEAPU8.set(result.palette, palette);
  if (result.alpha) HEAPU8.set(result.alpha, alpha);
  HEAPU8.set(result.pixels, pixels);
  Module['zrkPngResult'] = undefined;
});

// How the image data (the run of IDAT chunks) inflate against the rows the header declares:
// 0 exactly, 1 faulty data, 2 more, 3 less.
EM_JS(int, zrk_png_check_data, (const std::uint8_t* bytes, std::size_t size), {
  return Module['zrkPng'].checkImageData(HEAPU8.subarray(bytes, bytes + size));
});

EM_JS(void, zrk_png_take_error, (char* text), {
  HEAPU8.set(Module['zrkPngResult'].errorBytes, text);
  Module['zrkPngResult'] = undefined;
});

// Encodes width x height pixels of `channels` bytes (1: indexes into `palette`, 3: RGB) and
// keeps the PNG; returns its size, 0 on failure.
EM_JS(std::size_t, zrk_png_encode,
      (int width, int height, int channels, const std::uint8_t* pixels, const std::uint8_t* palette, int entries), {
  const count = width * height * channels;
  const png = Module['zrkPng'].encode(width, height, channels, HEAPU8.slice(pixels, pixels + count),
                                      channels == 1 ? HEAPU8.slice(palette, palette + 3 * entries) : null);
  Module['zrkPngEncoded'] = png;
  return png ? png.length : 0;
});

EM_JS(void, zrk_png_take_encoded, (std::uint8_t* out), {
  HEAPU8.set(Module['zrkPngEncoded'], out);
  Module['zrkPngEncoded'] = undefined;
});

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::vector<std::uint8_t> Encode(int width, int height, int channels, const std::uint8_t* pixels,
                                 const std::vector<std::uint8_t>& palette) {
  const std::size_t size =
      zrk_png_encode(width, height, channels, pixels, palette.data(), static_cast<int>(palette.size() / 3));
  std::vector<std::uint8_t> png(size);
  if (size != 0) zrk_png_take_encoded(png.data());
  return png;
}

}  // namespace

namespace zrk::tool {

bool HasPngSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

PngStatus ReadPng(std::span<const std::uint8_t> bytes, int max_side, PngPicture& out, std::string& reason) {
  out = PngPicture{};
  if (!HasPngSignature(bytes)) return PngStatus::kNotPng;
  if (auto fault = CheckPngChunks(bytes)) {
    reason = *fault;
    return PngStatus::kBroken;
  }
  // The size is in the header chunk, which comes first: a picture too large is not decoded.
  if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
    const std::uint32_t width = BigEndian32(bytes.data() + 16);
    const std::uint32_t height = BigEndian32(bytes.data() + 20);
    if (width > static_cast<std::uint32_t>(max_side) || height > static_cast<std::uint32_t>(max_side)) {
      out.width = static_cast<int>(std::min<std::uint32_t>(width, INT32_MAX));
      out.height = static_cast<int>(std::min<std::uint32_t>(height, INT32_MAX));
      return PngStatus::kTooLarge;
    }
  }
  // The image data must fill exactly the rows that the header declares.
  static constexpr const msg::Text* kDataFaults[] = {nullptr, &msg::kPngBadImageData, &msg::kPngExtraData,
                                                     &msg::kPngMissingData};
  const int data = zrk_png_check_data(bytes.data(), bytes.size());
  if (data > 0 && data < 4) {
    reason = kDataFaults[data]->str();
    return PngStatus::kBroken;
  }
  int info[3] = {};
  const int decoded = zrk_png_decode(bytes.data(), bytes.size(), info);
  if (decoded != 0) {
    reason.assign(static_cast<std::size_t>(-1 - decoded), '\0');
    zrk_png_take_error(reason.data());
    return PngStatus::kBroken;
  }
  out.width = info[0];
  out.height = info[1];
  out.indexed = info[2] >= 0;
  constexpr std::uint8_t kPaletteColourType = 3;
  const bool palette_type = bytes.size() > 25 && bytes[25] == kPaletteColourType;
  std::vector<std::uint8_t> palette(out.indexed ? 3 * static_cast<std::size_t>(info[2]) : 0);
  std::vector<std::uint8_t> alpha(palette.size() / 3, 255);
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * (out.indexed ? 1 : 4));
  zrk_png_take(palette.data(), alpha.data(), out.pixels.data());
  for (std::size_t i = 0; i + 2 < palette.size(); i += 3) {
    out.palette.push_back({palette[i], palette[i + 1], palette[i + 2]});
  }
  if (out.indexed) out.alpha = std::move(alpha);
  if (palette_type && out.palette.empty()) {
    reason = msg::kPngNoPalette;
    return PngStatus::kBroken;
  }
  if (auto fault = PaletteIndexFault(out)) {
    reason = *fault;
    return PngStatus::kBroken;
  }
  return PngStatus::kOk;
}

std::vector<std::uint8_t> EncodeIndexedPng(const IndexedImage& image, std::span<const Rgb> palette) {
  std::vector<std::uint8_t> entries;
  for (const Rgb& c : palette) entries.insert(entries.end(), {c.r, c.g, c.b});
  return Encode(image.width, image.height, 1, image.pixels.data(), entries);
}

std::vector<std::uint8_t> EncodeRgbPng(int width, int height, std::span<const std::uint8_t> rgb) {
  return Encode(width, height, 3, rgb.data(), {});
}

// The JavaScript encoder takes a whole picture: the rows are gathered for it, as palette
// indexes, one byte a pixel (in memory left as it comes: every row is drawn over whole).
bool StreamIndexedPng(int width, int height, std::span<const Rgb> palette, const IndexRowSource& rows,
                      const PngByteSink& sink) {
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t count = w * static_cast<std::size_t>(height);
  const std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[count]);
  for (int y = 0; y < height; ++y) rows(y, std::span(pixels.get() + static_cast<std::size_t>(y) * w, w));
  std::vector<std::uint8_t> entries;
  for (const Rgb& c : palette) entries.insert(entries.end(), {c.r, c.g, c.b});
  const std::size_t size =
      zrk_png_encode(width, height, 1, pixels.get(), entries.data(), static_cast<int>(entries.size() / 3));
  if (size == 0) return false;
  const std::unique_ptr<std::uint8_t[]> png(new std::uint8_t[size]);
  zrk_png_take_encoded(png.get());
  return sink(std::span<const std::uint8_t>(png.get(), size));
}

}  // namespace zrk::tool
