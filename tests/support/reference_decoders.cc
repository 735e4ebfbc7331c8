// Reference decoders for IG, PCK and MAG. Each follows the format one step at a time: the
// header fields, then every block byte (IG, PCK) or every page pixel (MAG) in turn. They
// deliberately keep the page as one colour number per pixel and shift and mask bit by bit,
// so that they share neither code nor data layout with the converters they check.
#include "support/reference_decoders.h"

#include <array>
#include <cstddef>
#include <string>

namespace zrk::reference {
namespace {

// File bytes by absolute position; a position past the end has no byte.
struct Bytes {
  std::span<const std::uint8_t> file;
  bool Has(std::uint64_t at) const { return at < file.size(); }
  // The byte at `at`, or 0xFF where the file has none.
  std::uint8_t AtOrFF(std::uint64_t at) const { return Has(at) ? file[at] : 0xFF; }
  std::int16_t S16(std::uint64_t at) const {
    return static_cast<std::int16_t>(AtOrFF(at) | AtOrFF(at + 1) << 8);
  }
  std::uint32_t U32(std::uint64_t at) const {
    return static_cast<std::uint32_t>(AtOrFF(at)) | static_cast<std::uint32_t>(AtOrFF(at + 1)) << 8 |
           static_cast<std::uint32_t>(AtOrFF(at + 2)) << 16 |
           static_cast<std::uint32_t>(AtOrFF(at + 3)) << 24;
  }
};

int BlockRowBytes(int width) { return (width + 7) / 8; }

// (width + 7) / 8 on a 16-bit machine: the sum wraps, the quotient truncates toward zero.
int RowBytes16(std::int16_t width) {
  const auto sum = static_cast<std::int16_t>(width + 7);
  return sum / 8;
}

// The block of a file of three planes of `row_bytes`-byte rows, `height` rows per plane,
// where row r of plane p begins at row_start(p, r). Positions outside the image are 0.
// The first byte the file cannot supply is 0xFF; after it the file is not consulted again
// and every image byte repeats the byte written just before it. When `mask` is not 0xFF it
// is ANDed into the last image byte of each row (j + 1 == row_bytes) as it is written.
template <typename RowStart>
std::vector<std::uint8_t> PlanarBlock(const Bytes& in, int height, int row_bytes, std::uint8_t mask,
                                      RowStart row_start, int block_width, int block_height) {
  const int block_row_bytes = BlockRowBytes(block_width);
  std::vector<std::uint8_t> block;
  bool ended = false;
  for (int p = 0; p < 3; ++p) {
    for (int r = 0; r < block_height; ++r) {
      for (int j = 0; j < block_row_bytes; ++j) {
        std::uint8_t v = 0;
        if (r < height && j < row_bytes) {
          if (ended) {
            v = block.back();
          } else {
            const std::uint64_t at = row_start(p, r) + static_cast<std::uint64_t>(j);
            if (in.Has(at)) {
              v = in.file[at];
            } else {
              v = 0xFF;
              ended = true;
            }
          }
          if (j + 1 == row_bytes) v &= mask;
        }
        block.push_back(v);
      }
    }
  }
  return block;
}

// The mask of the last byte of a row `width` pixels wide: its leftmost width mod 8 bits,
// or all 8 when the width fills the byte.
std::uint8_t EdgeMask(int width) {
  const int used = width & 7;
  return used == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - used));
}

// ---- IG ----

// 0xFD, "BRG", four spaces.
const std::string kIgSignature = {'\xFD', 'B', 'R', 'G', ' ', ' ', ' ', ' '};

// An IG text field starting at `pos`: at most `size` characters, ending early at the end of
// the file or before a line feed, which is left for the next field. Advances `pos`.
std::string IgField(const Bytes& in, std::uint64_t& pos, int size) {
  std::string text;
  for (int i = 0; i < size && in.Has(pos) && in.file[pos] != '\n'; ++i)
    text.push_back(static_cast<char>(in.file[pos++]));
  return text;
}

// Leading white space, an optional sign, decimal digits up to the first other character.
std::int16_t IgNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::string(" \t\n\v\f\r").find(text[i]) != std::string::npos) ++i;
  int sign = 1;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) sign = text[i++] == '-' ? -1 : 1;
  int value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
  return static_cast<std::int16_t>(sign * value);
}

// ---- MAG ----

constexpr int kPageWidth = 640;  // pixels per page line
constexpr int kPageLines = 400;
constexpr int kUnitsPerLine = kPageWidth / 4;

// Units left (n) and lines up (d) of the copy source of each flag value; flag 0 is literal.
constexpr std::array<int, 16> kUnitsLeft = {0, 1, 2, 4, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
constexpr std::array<int, 16> kLinesUp = {0, 0, 0, 0, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8, 8, 16};

// One reader of the file with its own position; past the end every byte is 0xFF.
struct Stream {
  const Bytes& in;
  std::uint64_t pos;
  std::uint8_t Next() { return in.AtOrFF(pos++); }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> IgBlock(std::span<const std::uint8_t> file, int block_width,
                                                 int block_height) {
  const Bytes in{file};
  std::uint64_t pos = 0;
  const std::string signature = IgField(in, pos, 8);
  if (signature != kIgSignature) return std::nullopt;
  const std::int16_t width = IgNumber(IgField(in, pos, 4));
  const std::int16_t height = IgNumber(IgField(in, pos, 4));
  const int row_bytes = RowBytes16(width);
  auto row_start = [&](int p, int r) {
    return 16 + (static_cast<std::uint64_t>(p) * height + static_cast<std::uint64_t>(r)) * row_bytes;
  };
  // The last byte of an IG row is copied as stored.
  return PlanarBlock(in, height, row_bytes, 0xFF, row_start, block_width, block_height);
}

std::optional<std::vector<std::uint8_t>> PckBlock(std::span<const std::uint8_t> file, int block_width,
                                                  int block_height) {
  const Bytes in{file};
  // Missing header bytes read as 0xFF like every other missing byte.
  const std::int16_t width = in.S16(0);
  const std::int16_t height = in.S16(2);
  const int row_bytes = RowBytes16(width);
  auto row_start = [&](int p, int r) {
    return 4 + (3 * static_cast<std::uint64_t>(r) + static_cast<std::uint64_t>(p)) * row_bytes;
  };
  return PlanarBlock(in, height, row_bytes, EdgeMask(width), row_start, block_width, block_height);
}

std::optional<std::vector<std::uint8_t>> MagBlock(std::span<const std::uint8_t> file, int block_width,
                                                  int block_height) {
  const Bytes in{file};
  // The header follows the first 0x1A among the first 1024 bytes; without one it is at 1024.
  std::uint64_t header = 1024;
  for (std::uint64_t i = 0; i < 1024 && in.Has(i); ++i) {
    if (in.file[i] == 0x1A) {
      header = i + 1;
      break;
    }
  }
  const std::int16_t x1 = in.S16(header + 4);
  const std::int16_t y1 = in.S16(header + 6);
  const std::int16_t x2 = in.S16(header + 8);
  const std::int16_t y2 = in.S16(header + 10);
  // Stream positions are 32-bit sums.
  Stream flag_a{in, static_cast<std::uint32_t>(header + in.U32(header + 12))};
  Stream flag_b{in, static_cast<std::uint32_t>(header + in.U32(header + 16))};
  Stream pixels{in, static_cast<std::uint32_t>(header + in.U32(header + 24))};

  const int last_line = static_cast<std::int16_t>(y2 - y1);  // lines run 0..y2 - y1
  const int flag_bytes = (x2 >> 3) - (x1 >> 3) + 1;          // U
  const int shift = x1 & 7;                                  // s
  const auto span = static_cast<std::int16_t>(x2 - x1);
  const int width = static_cast<std::int16_t>(span + 1);                // W
  const int image_row_bytes = static_cast<std::int16_t>(span + 8) / 8;  // truncating toward zero
  const int last_byte = span >> 3;                                      // L
  const int edge_bits = width & 7;                                      // m

  // One colour number per page pixel. Pixel (y, x) of the page is page[y * 640 + x]; a unit
  // is 4 pixels, and units are numbered along the page memory, 160 per line.
  std::vector<std::uint8_t> page(static_cast<std::size_t>(kPageWidth) * kPageLines, 0);
  auto unit_pixel = [&](long unit, int i) -> std::uint8_t& {
    return page[static_cast<std::size_t>(unit) * 4 + i];
  };

  // Fills unit u of line y by literal pixels or by a copy. Units right of the page's 80 bytes
  // are not kept, but a literal one still takes its two pixel bytes.
  auto fill_unit = [&](int y, int u, int flag) {
    const bool on_page = u < kUnitsPerLine;
    const long target = static_cast<long>(y) * kUnitsPerLine + u;
    if (flag == 0) {
      const std::uint8_t p0 = pixels.Next();
      const std::uint8_t p1 = pixels.Next();
      const std::uint8_t colours[4] = {static_cast<std::uint8_t>(p0 >> 4), static_cast<std::uint8_t>(p0 & 15),
                                       static_cast<std::uint8_t>(p1 >> 4),
                                       static_cast<std::uint8_t>(p1 & 15)};
      if (on_page) {
        for (int i = 0; i < 4; ++i) unit_pixel(target, i) = colours[i];
      }
      return;
    }
    if (!on_page) return;
    const long source = target - kUnitsLeft[flag] - static_cast<long>(kLinesUp[flag]) * kUnitsPerLine;
    for (int i = 0; i < 4; ++i) {
      // A source before the page start reads as colour 0.
      unit_pixel(target, i) = source >= 0 ? unit_pixel(source, i) : 0;
    }
  };

  std::vector<std::uint8_t> flag_line(static_cast<std::size_t>(flag_bytes > 0 ? flag_bytes : 0), 0);
  std::uint8_t a = 0;
  long k = 0;  // flag A bits used so far, over the whole image
  // Copies come only from lines above, so the lines from the block's height on (or below
  // the page) change nothing that is written: decoding ends before them.
  for (int y = 0; y <= last_line && y < kPageLines && y < block_height; ++y) {
    for (int x = 0; x < flag_bytes; ++x) {
      if (k % 8 == 0) a = flag_a.Next();
      if (a & 0x80) flag_line[x] ^= flag_b.Next();
      a = static_cast<std::uint8_t>(a << 1);
      ++k;
      fill_unit(y, 2 * x, flag_line[x] >> 4);
      fill_unit(y, 2 * x + 1, flag_line[x] & 15);
    }
  }

  // Each block bit: the decoded line read from pixel s on (the span's U bytes, zero beyond
  // them), bits of byte L at and right of m cleared, only the image's own bytes of a row.
  const int block_row_bytes = BlockRowBytes(block_width);
  std::vector<std::uint8_t> block;
  for (int p = 0; p < 3; ++p) {
    for (int y = 0; y < block_height; ++y) {
      for (int j = 0; j < block_row_bytes; ++j) {
        std::uint8_t byte = 0;
        if (y <= last_line && y < kPageLines && j < image_row_bytes) {
          for (int i = 0; i < 8; ++i) {
            const int from = 8 * j + i + shift;
            int bit = 0;
            if (from < 8 * flag_bytes && from < kPageWidth)
              bit = page[static_cast<std::size_t>(y) * kPageWidth + from] >> p & 1;
            if (edge_bits != 0 && j == last_byte && i >= edge_bits) bit = 0;
            byte = static_cast<std::uint8_t>(byte | bit << (7 - i));
          }
        }
        block.push_back(byte);
      }
    }
  }
  return block;
}

std::optional<std::vector<std::uint8_t>> Block(ImageFormat format, std::span<const std::uint8_t> file,
                                               int block_width, int block_height) {
  switch (format) {
    case ImageFormat::kIg:
      return IgBlock(file, block_width, block_height);
    case ImageFormat::kPck:
      return PckBlock(file, block_width, block_height);
    case ImageFormat::kMag:
      return MagBlock(file, block_width, block_height);
  }
  return std::nullopt;
}

}  // namespace zrk::reference
