// Helpers of the zrktool tests: PNG files written and read with libpng's simplified API
// (independent of the tool's own PNG code), and resource files built in code.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"
#include "base/resource_set.h"
#include "image/indexed_image.h"
#include "support/fixtures.h"

namespace zrk::test {

// A PNG of width x height pixels in a simplified-API format (PNG_FORMAT_GRAY, _RGB, _RGBA,
// or _RGB_COLORMAP with `colormap` holding R, G, B per entry).
inline std::vector<std::uint8_t> SimplePng(int width, int height, png_uint_32 format,
                                           const std::vector<std::uint8_t>& pixels,
                                           const std::vector<std::uint8_t>& colormap = {}) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  image.colormap_entries = static_cast<png_uint_32>(colormap.size() / 3);
  const void* map = colormap.empty() ? nullptr : colormap.data();
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map)) return {};
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, map)) return {};
  out.resize(size);
  return out;
}

// A palette PNG of `image` with `entries` palette entries made from a fixed colour table.
inline std::vector<std::uint8_t> PalettePng(const IndexedImage& image, int entries) {
  std::vector<std::uint8_t> map;
  for (int i = 0; i < entries; ++i) {
    map.push_back(static_cast<std::uint8_t>(i * 16 + 5));
    map.push_back(static_cast<std::uint8_t>(255 - i * 9));
    map.push_back(static_cast<std::uint8_t>((i * 73) & 0xFF));
  }
  return SimplePng(image.width, image.height, PNG_FORMAT_RGB_COLORMAP, image.pixels, map);
}

// A decoded PNG as R, G, B bytes per pixel.
struct RgbPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  std::uint32_t At(int x, int y) const {
    const std::uint8_t* p = rgb.data() + 3 * (static_cast<std::size_t>(y) * width + x);
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
};

// Decodes any PNG into RGB; an empty result when libpng refuses it.
inline RgbPixels DecodeRgb(const std::vector<std::uint8_t>& bytes) {
  RgbPixels out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return out;
  }
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb = std::move(rgb);
  return out;
}

// A resource file whose header is `set`'s and whose pattern area holds `blocks` in order.
inline std::vector<std::uint8_t> ResourceBytes(const ResourceSet& set,
                                               const std::vector<std::vector<std::uint8_t>>& blocks) {
  const auto header = WriteHeaderBytes(set.Header);
  std::vector<std::uint8_t> out(header.begin(), header.end());
  for (const auto& block : blocks) out.insert(out.end(), block.begin(), block.end());
  return out;
}

// What one zrktool subcommand run in process did.
struct ToolRun {
  int status = 0;
  std::string out;
  std::string err;
};

// Runs a subcommand (RunInfo, RunConvert, ...) with `args` over `fs`.
template <typename F>
ToolRun RunIn(F run, FileSystem& fs, const std::vector<std::string>& args) {
  BufferConsole console;
  ToolRun r;
  r.status = run(args, fs, console);
  r.out = console.out;
  r.err = console.err;
  return r;
}

// A picture of the given colour numbers, rows top first.
inline IndexedImage Picture(int width, int height, std::vector<std::uint8_t> pixels) {
  IndexedImage image;
  image.width = width;
  image.height = height;
  image.pixels = std::move(pixels);
  return image;
}

}  // namespace zrk::test
