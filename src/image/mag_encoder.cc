// Writing 16-colour MAG images: the image is cut into 4-pixel units on lines that start at a
// multiple of 8 pixels, every unit is a copy of an earlier equal unit or literal pixels, and
// the unit flags go out as flag A bits and flag B bytes against the flags of the line above.
#include "image/mag_encoder.h"

#include <algorithm>

#include "base/byte_io.h"
#include "image/mag_header.h"

namespace zrk {
namespace {

// n units left and d lines up, for flag values 1..15 (nearest first).
struct CopySource {
  int units_left;
  int lines_up;
};
constexpr CopySource kSources[16] = {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2},
                                     {2, 2}, {0, 4}, {1, 4}, {2, 4}, {0, 8}, {1, 8}, {2, 8}, {0, 16}};

constexpr char kMachine[] = "ZRK ";             // 4 bytes
constexpr char kUser[] = "zrkmake           ";  // 18 bytes
constexpr int kCommentStart = 8 + 4 + 18;

void AppendText(std::vector<std::uint8_t>& out, std::string_view text) {
  for (char c : text) out.push_back(static_cast<std::uint8_t>(c));
}

}  // namespace

std::vector<std::uint8_t> EncodeMag(const IndexedImage& image, const std::array<Rgb, 16>& palette, int x1,
                                    int y1, std::string_view comment) {
  const int width = std::max(image.width, 0);
  const int height = std::max(image.height, 0);
  const int x2 = x1 + width - 1;
  const int y2 = y1 + height - 1;
  // The lines start at the multiple of 8 at or below x1 and end at the next 8n + 7 at or
  // above x2; units there that lie outside the image get colour 0.
  const int shift = x1 & 7;
  const int line_bytes = std::max((x2 >> 3) - (x1 >> 3) + 1, 0);
  const int line_units = 2 * line_bytes;

  // Each unit as its four colour numbers, leftmost in the top nibble.
  std::vector<std::uint16_t> units(static_cast<std::size_t>(line_units) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int u = 0; u < line_units; ++u) {
      int value = 0;
      for (int i = 0; i < 4; ++i) {
        const int x = 4 * u + i - shift;
        const int colour = x >= 0 && x < width ? image.At(x, y) & 15 : 0;
        value = (value << 4) | colour;
      }
      units[static_cast<std::size_t>(y) * line_units + u] = static_cast<std::uint16_t>(value);
    }
  }

  // Sources stay inside the image's own lines: a leftward source never wraps into the line
  // above, so the copies mean the same whether positions count in the image or on a page.
  auto choose = [&](int y, int u) -> int {
    const std::uint16_t want = units[static_cast<std::size_t>(y) * line_units + u];
    for (int f = 1; f < 16; ++f) {
      const int su = u - kSources[f].units_left;
      const int sy = y - kSources[f].lines_up;
      if (su >= 0 && sy >= 0 && units[static_cast<std::size_t>(sy) * line_units + su] == want) return f;
    }
    return 0;
  };

  std::vector<std::uint8_t> flag_a;
  std::vector<std::uint8_t> flag_b;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> above(static_cast<std::size_t>(line_bytes), 0);
  auto literal = [&](int y, int u) {
    const std::uint16_t v = units[static_cast<std::size_t>(y) * line_units + u];
    pixels.push_back(static_cast<std::uint8_t>(v >> 8));
    pixels.push_back(static_cast<std::uint8_t>(v & 0xFF));
  };
  std::uint8_t a = 0;
  int bits = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < line_bytes; ++x) {
      const int left = choose(y, 2 * x);
      const int right = choose(y, 2 * x + 1);
      const std::uint8_t flag = static_cast<std::uint8_t>((left << 4) | right);
      const std::uint8_t change = flag ^ above[x];
      above[x] = flag;
      a = static_cast<std::uint8_t>((a << 1) | (change != 0 ? 1 : 0));
      if (change != 0) flag_b.push_back(change);
      if (++bits == 8) {
        flag_a.push_back(a);
        a = 0;
        bits = 0;
      }
      if (left == 0) literal(y, 2 * x);
      if (right == 0) literal(y, 2 * x + 1);
    }
  }
  if (bits != 0) flag_a.push_back(static_cast<std::uint8_t>(a << (8 - bits)));

  std::vector<std::uint8_t> out;
  out.reserve(kMagCommentLimit + 80 + flag_a.size() + flag_b.size() + pixels.size());
  AppendText(out, std::string_view(kMagSignature, 8));
  AppendText(out, std::string_view(kMachine, 4));
  AppendText(out, std::string_view(kUser, 18));
  // The comment may not hold the 0x1A that ends it, and that 0x1A has to lie within the
  // first kMagCommentLimit bytes of the file for the header to be found.
  const std::size_t room = kMagCommentLimit - 1 - kCommentStart;
  for (char c : comment) {
    if (out.size() - kCommentStart >= room) break;
    if (c != 0x1A) out.push_back(static_cast<std::uint8_t>(c));
  }
  out.push_back(0x1A);

  const std::uint32_t flag_a_offset = 32 + 48;
  const std::uint32_t flag_b_offset = flag_a_offset + static_cast<std::uint32_t>(flag_a.size());
  const std::uint32_t pixel_offset = flag_b_offset + static_cast<std::uint32_t>(flag_b.size());
  std::uint8_t header[32] = {};
  // Bytes 0 to 3: start mark, machine code, machine flags and screen mode, all 0 here.
  PutU16Le(header + 4, static_cast<std::uint16_t>(x1));
  PutU16Le(header + 6, static_cast<std::uint16_t>(y1));
  PutU16Le(header + 8, static_cast<std::uint16_t>(x2));
  PutU16Le(header + 10, static_cast<std::uint16_t>(y2));
  PutU32Le(header + 12, flag_a_offset);
  PutU32Le(header + 16, flag_b_offset);
  PutU32Le(header + 20, static_cast<std::uint32_t>(flag_b.size()));
  PutU32Le(header + 24, pixel_offset);
  PutU32Le(header + 28, static_cast<std::uint32_t>(pixels.size()));
  out.insert(out.end(), header, header + 32);
  for (const Rgb& c : palette) {
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(c.b);
  }
  out.insert(out.end(), flag_a.begin(), flag_a.end());
  out.insert(out.end(), flag_b.begin(), flag_b.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

}  // namespace zrk
