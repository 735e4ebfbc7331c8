// The chunk checks every edition runs before its PNG decoder: lengths, the header first and
// IEND last, CRCs, and a tRNS that fits. No zlib: the page's build has none.
#include "zrktool/png/png_chunks.h"

#include <array>
#include <cstring>

#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

std::uint32_t Get32be(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The CRC-32 of PNG (and zlib), over the chunk's type and data.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace

std::optional<std::string> CheckPngChunks(std::span<const std::uint8_t> bytes) {
  int colour_type = -1;
  std::uint32_t palette_entries = 0;
  bool first = true;
  for (std::size_t at = 8;; first = false) {
    if (bytes.size() < at || bytes.size() - at < 12) return std::string(msg::kPngEndsEarly);
    const std::uint32_t length = Get32be(bytes.data() + at);
    if (length > bytes.size() - at - 12) return std::string(msg::kPngEndsEarly);
    const std::uint8_t* type = bytes.data() + at + 4;
    const std::uint8_t* data = type + 4;
    const std::string name(reinterpret_cast<const char*>(type), 4);
    const bool critical = (type[0] & 0x20) == 0;
    if (first && (name != "IHDR" || length != 13)) return std::string(msg::kPngNoHeader);
    if ((critical || name == "tRNS") && Crc32(type, std::size_t{length} + 4) != Get32be(data + length))
      return msg::PngChunkDamaged(name);
    if (name == "IHDR") {
      // Only the first chunk was held to the header's length: a second header is refused
      // before its fields are read.
      if (!first) return std::string(msg::kPngHeaderTwice);
      if (Get32be(data) == 0 || Get32be(data + 4) == 0) return std::string(msg::kPngNoPixels);
      colour_type = data[9];
    } else if (name == "PLTE") {
      palette_entries = length / 3;
    } else if (name == "tRNS") {
      const bool fits = colour_type == 3   ? length <= palette_entries
                        : colour_type == 0 ? length == 2
                        : colour_type == 2 ? length == 6
                                           : false;
      if (!fits) return std::string(msg::kPngBadTransparency);
    } else if (name == "IEND") {
      return std::nullopt;
    }
    at += 12 + std::size_t{length};
  }
}

}  // namespace zrk::tool
