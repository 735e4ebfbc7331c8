// Helpers of the zrktool tests: PNG files written by a small encoder of the tests' own
// (stored deflate blocks, independent of the tool's PNG code), decoded PNGs read through the
// tool's PNG interface (libpng on POSIX systems, the Windows Imaging Component on Windows),
// and resource files built in code.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"
#include "base/resource_set.h"
#include "image/indexed_image.h"
#include "support/fixtures.h"
#include "zrktool/png/png_io.h"

namespace zrk::test {

// The sample layouts of SimplePng: 8-bit grey, grey + alpha, RGB, RGBA, or palette indexes.
enum PngFormat { kPngGray, kPngGrayAlpha, kPngRgb, kPngRgba, kPngRgbColormap };

namespace png_detail {

inline std::uint32_t Crc(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0xFFFFFFFFu) {
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

inline void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  Put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

// A zlib stream of `raw` in stored (uncompressed) deflate blocks.
inline std::vector<std::uint8_t> Stored(const std::vector<std::uint8_t>& raw) {
  std::vector<std::uint8_t> z = {0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a);
  return z;
}

// Appends one row of samples, after its filter byte (None): two bytes per 16-bit sample,
// and samples of fewer than 8 bits filling each byte from its most significant bit.
inline void AppendRow(std::vector<std::uint8_t>& raw, const std::vector<std::uint16_t>& row, int bits) {
  raw.push_back(0);
  if (bits == 16) {
    for (std::uint16_t v : row) raw.insert(raw.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    return;
  }
  const std::size_t start = raw.size();
  raw.resize(start + (row.size() * static_cast<std::size_t>(bits) + 7) / 8, 0);
  for (std::size_t i = 0; i < row.size(); ++i) {
    const std::size_t bit = i * static_cast<std::size_t>(bits);
    raw[start + bit / 8] |= static_cast<std::uint8_t>(row[i] << (8 - bits - bit % 8));
  }
}

}  // namespace png_detail

// A PNG of width x height pixels in `format` with `bits` bits per sample (1, 2, 4 or 8 for
// grey and palettes, 8 or 16 otherwise); `samples` holds one value per sample, rows top
// first, and for kPngRgbColormap `colormap` holds R, G, B per palette entry. `interlaced`
// stores the pixels in the seven passes of Adam7.
inline std::vector<std::uint8_t> PngOf(int width, int height, PngFormat format, int bits,
                                       const std::vector<std::uint16_t>& samples,
                                       const std::vector<std::uint8_t>& colormap = {}, bool interlaced = false) {
  static constexpr std::array<int, 5> kChannels = {1, 2, 3, 4, 1};
  static constexpr std::array<std::uint8_t, 5> kColourType = {0, 4, 2, 6, 3};
  if (samples.size() != static_cast<std::size_t>(width) * kChannels[format] * static_cast<std::size_t>(height))
    return {};
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<std::uint8_t> header;
  png_detail::Put32(header, static_cast<std::uint32_t>(width));
  png_detail::Put32(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {static_cast<std::uint8_t>(bits), kColourType[format], 0, 0,
                               static_cast<std::uint8_t>(interlaced ? 1 : 0)});
  png_detail::Chunk(out, "IHDR", header);
  if (format == kPngRgbColormap) png_detail::Chunk(out, "PLTE", colormap);
  // The passes as (first x, first y, step x, step y); one pass of every pixel when not interlaced.
  static constexpr int kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  static constexpr int kWhole[1][4] = {{0, 0, 1, 1}};
  const int passes = interlaced ? 7 : 1;
  std::vector<std::uint8_t> raw;
  const int channels = kChannels[format];
  for (int pass = 0; pass < passes; ++pass) {
    const int* p = interlaced ? kAdam7[pass] : kWhole[0];
    std::vector<std::uint16_t> picked;
    for (int y = p[1]; y < height; y += p[3]) {
      picked.clear();
      for (int x = p[0]; x < width; x += p[2])
        for (int c = 0; c < channels; ++c)
          picked.push_back(samples[(static_cast<std::size_t>(y) * width + x) * channels + c]);
      if (picked.empty()) break;  // a pass with no columns has no rows either
      png_detail::AppendRow(raw, picked, bits);
    }
  }
  png_detail::Chunk(out, "IDAT", png_detail::Stored(raw));
  png_detail::Chunk(out, "IEND", {});
  return out;
}

// A PNG of width x height pixels with 8-bit samples in `format`.
inline std::vector<std::uint8_t> SimplePng(int width, int height, PngFormat format,
                                           const std::vector<std::uint8_t>& pixels,
                                           const std::vector<std::uint8_t>& colormap = {}) {
  return PngOf(width, height, format, 8, std::vector<std::uint16_t>(pixels.begin(), pixels.end()), colormap);
}

// A palette PNG of `image` with `entries` palette entries made from a fixed colour table.
inline std::vector<std::uint8_t> PalettePng(const IndexedImage& image, int entries) {
  std::vector<std::uint8_t> map;
  for (int i = 0; i < entries; ++i) {
    map.push_back(static_cast<std::uint8_t>(i * 16 + 5));
    map.push_back(static_cast<std::uint8_t>(255 - i * 9));
    map.push_back(static_cast<std::uint8_t>((i * 73) & 0xFF));
  }
  return SimplePng(image.width, image.height, kPngRgbColormap, image.pixels, map);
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

// Decodes a palette or RGB PNG into RGB (alpha is dropped); an empty result when the
// reader refuses it.
inline RgbPixels DecodeRgb(const std::vector<std::uint8_t>& bytes) {
  RgbPixels out;
  tool::PngPicture picture;
  std::string reason;
  if (tool::ReadPng(bytes, 1 << 16, picture, reason) != tool::PngStatus::kOk) return out;
  const std::size_t count = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  for (std::size_t i = 0; i < count; ++i) {
    if (picture.indexed) {
      const Rgb& c = picture.palette[picture.pixels[i]];
      out.rgb.insert(out.rgb.end(), {c.r, c.g, c.b});
    } else {
      out.rgb.insert(out.rgb.end(), picture.pixels.begin() + static_cast<std::ptrdiff_t>(4 * i),
                     picture.pixels.begin() + static_cast<std::ptrdiff_t>(4 * i + 3));
    }
  }
  out.width = picture.width;
  out.height = picture.height;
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
