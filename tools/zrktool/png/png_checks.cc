// The checks of a PNG file that do not depend on the decoder: its signature, and image data
// that inflate to exactly the rows its header declares. Both editions' decoders run them.
#include "zrktool/png/png_checks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::uint32_t Get32be(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

bool HasPngSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

std::uint64_t PngImageDataSize(std::uint32_t width, std::uint32_t height, int bits_per_pixel,
                               bool interlaced) {
  const auto rows = [&](std::uint64_t w, std::uint64_t h) {
    return w == 0 || h == 0 ? 0 : h * (1 + (w * static_cast<std::uint64_t>(bits_per_pixel) + 7) / 8);
  };
  if (!interlaced) return rows(width, height);
  static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::uint64_t total = 0;
  for (const auto& pass : kPasses) {
    const auto extent = [](std::uint32_t size, int start, int step) -> std::uint64_t {
      return size > static_cast<std::uint32_t>(start) ? (size - start + step - 1) / step : 0;
    };
    total += rows(extent(width, pass[0], pass[2]), extent(height, pass[1], pass[3]));
  }
  return total;
}

const char* CheckPngImageData(std::span<const std::uint8_t> bytes, std::uint64_t expected) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return msg::kPngNoMemory.c_str();
  std::vector<std::uint8_t> sink(65536);
  std::uint64_t produced = 0;
  int ret = Z_OK;
  const char* why = nullptr;
  // One inflate call into no more room than is left before `expected` + 1 bytes; true while
  // it got on (took input or gave output) and the stream goes on.
  const auto step = [&] {
    const std::uint64_t room = std::min<std::uint64_t>(sink.size(), expected + 1 - produced);
    const uInt input = z.avail_in;
    z.next_out = sink.data();
    z.avail_out = static_cast<uInt>(room);
    ret = inflate(&z, Z_NO_FLUSH);
    produced += room - z.avail_out;
    if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) {
      why = msg::kPngBadImageData.c_str();
    } else if (produced > expected) {
      why = msg::kPngExtraData.c_str();
    }
    return why == nullptr && ret != Z_STREAM_END && (z.avail_out < room || z.avail_in < input);
  };
  bool seen_idat = false;
  bool after_end = false;  // compressed bytes after the end of the stream
  for (std::size_t at = 8; at + 8 <= bytes.size() && why == nullptr;) {
    const std::uint32_t length = Get32be(bytes.data() + at);
    const bool idat = std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0;
    if (length > bytes.size() - at - 8) {
      why = msg::kPngEndsEarly.c_str();
      break;
    }
    if (!idat && seen_idat) break;  // the image data are one run of IDAT chunks
    if (idat) {
      seen_idat = true;
      if (ret == Z_STREAM_END) {
        after_end = after_end || length > 0;
      } else {
        z.next_in = const_cast<Bytef*>(bytes.data() + at + 8);
        z.avail_in = length;
        while (step()) {
        }
        if (ret == Z_STREAM_END && z.avail_in > 0) after_end = true;
      }
    }
    at += 8 + std::size_t{length} + 4;
  }
  // Output that zlib still holds after the last input byte counts too.
  while (why == nullptr && ret != Z_STREAM_END && step()) {
  }
  inflateEnd(&z);
  if (why != nullptr) return why;
  if (after_end) return msg::kPngExtraData.c_str();
  if (produced < expected) return msg::kPngMissingData.c_str();
  if (ret != Z_STREAM_END) return msg::kPngBadImageData.c_str();
  return nullptr;
}

bool ReadPngHeader(std::span<const std::uint8_t> bytes, PngHeader& header) {
  // After the signature: length 13, "IHDR", then width, height, bit depth, colour type,
  // compression, filter and interlace method.
  if (bytes.size() < 8 + 8 + 13 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return false;
  const std::uint8_t* p = bytes.data() + 16;
  header.width = Get32be(p);
  header.height = Get32be(p + 4);
  header.depth = p[8];
  header.colour_type = p[9];
  header.interlaced = p[12] != 0;
  return true;
}

const char* CheckPngHeaderImageData(std::span<const std::uint8_t> bytes) {
  PngHeader header;
  if (!ReadPngHeader(bytes, header)) return nullptr;
  static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};  // by colour type 0..6
  if (header.colour_type > 6 || kChannels[header.colour_type] == 0) return nullptr;
  return CheckPngImageData(
      bytes, PngImageDataSize(header.width, header.height, header.depth * kChannels[header.colour_type],
                              header.interlaced));
}

}  // namespace zrk::tool
