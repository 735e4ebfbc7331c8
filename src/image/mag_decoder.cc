// Decoding 16-colour MAG images into pattern blocks. The flag-and-copy scheme runs on 4-pixel
// units laid out on the 80-byte lines of a 640 x 400 page; each unit holds the nibbles of
// planes B, R and G side by side, so that a copy is one store whatever its planes hold.
#include "image/mag_decoder.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "base/byte_stream.h"
#include "base/messages.h"
#include "base/pattern_block.h"
#include "image/image_file.h"
#include "image/mag_header.h"

namespace zrk {
namespace {

constexpr int kPageBytes = 80;              // bytes of one page line in each plane
constexpr int kPageUnits = 2 * kPageBytes;  // two 4-pixel units per byte
constexpr int kPageLines = 400;
constexpr int kMaxBlockLines = 255;  // a block has at most 255 rows
constexpr int kReachLines = 16;  // the farthest copy source lies 16 lines up
// Zero units in front of the page, so that a source before the page start reads 0.
constexpr int kMargin = kReachLines * kPageUnits;
// (x2 >> 3) - (x1 >> 3) + 1 of two signed 16-bit edges is at most 4095 + 4096 + 1.
constexpr int kMaxFlagBytes = 8192;

// How many units back in page memory each flag value copies from: n units left plus
// d lines of 160 units up.
constexpr std::array<int, 16> kCopyDistance = {
    0,
    1,
    2,
    4,
    kPageUnits,
    kPageUnits + 1,
    2 * kPageUnits,
    2 * kPageUnits + 1,
    2 * kPageUnits + 2,
    4 * kPageUnits,
    4 * kPageUnits + 1,
    4 * kPageUnits + 2,
    8 * kPageUnits,
    8 * kPageUnits + 1,
    8 * kPageUnits + 2,
    16 * kPageUnits,
};

// A unit holds plane B in bits 0-3, R in bits 4-7 and G in bits 8-11, the leftmost pixel in
// the top bit of each nibble. For one pixel byte (two colour numbers) this table gives the
// two lower bits of each nibble; the unit of bytes p0, p1 is (t[p0] << 2) | t[p1].
constexpr std::array<std::uint16_t, 256> MakePairBits() {
  std::array<std::uint16_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    const int left = v >> 4;
    const int right = v & 15;
    int bits = 0;
    for (int plane = 0; plane < 3; ++plane) {
      bits |= (((left >> plane & 1) << 1) | (right >> plane & 1)) << (4 * plane);
    }
    table[v] = static_cast<std::uint16_t>(bits);
  }
  return table;
}
constexpr std::array<std::uint16_t, 256> kPairBits = MakePairBits();

// One of the three readers of the file. Once the file has run out it stays out, so bytes
// past the end cost no further reads of the file.
class MagStream {
 public:
  explicit MagStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The next byte; 0xFF when the file has no more.
  std::uint8_t Next() { return next_ < bytes_.size() ? bytes_[next_++] : 0xFF; }

  // The four colour numbers of a literal unit, as unit bits.
  std::uint16_t Literal() {
    const std::uint8_t p0 = Next();
    const std::uint8_t p1 = Next();
    return static_cast<std::uint16_t>((kPairBits[p0] << 2) | kPairBits[p1]);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t next_ = 0;
};

// The header values the decoding needs, with the 16-bit arithmetic of the coordinates.
struct MagGeometry {
  int lines = 0;          // y2 - y1 + 1; zero or less means no line
  int flag_bytes = 0;     // U, flag bytes per line; zero or less means none
  int shift = 0;          // x1 & 7
  int row_bytes = 0;      // image bytes per row; zero or less means none
  int last_byte = 0;      // index of the byte that holds the image's right edge
  std::uint8_t edge = 0;  // mask for that byte
};

MagGeometry GeometryOf(const MagHeader& h) {
  MagGeometry g;
  g.lines = static_cast<std::int16_t>(h.Y2 - h.Y1) + 1;
  g.flag_bytes = (h.X2 >> 3) - (h.X1 >> 3) + 1;
  g.shift = h.X1 & 7;
  const std::int16_t span = static_cast<std::int16_t>(h.X2 - h.X1);
  const std::int16_t width = static_cast<std::int16_t>(span + 1);
  g.row_bytes = static_cast<std::int16_t>(span + 8) / 8;
  g.last_byte = span >> 3;
  const int m = width & 7;
  g.edge = static_cast<std::uint8_t>(m == 0 ? 0xFF : (0xFF << (8 - m)) & 0xFF);
  return g;
}

// Runs the flag-and-copy decoding into `units` (kMargin zero units, then the page).
// Lines below the page and flag bytes right of it are still read from the streams as far
// as the page needs them, but what they decode to is dropped.
void DecodeUnits(const MagGeometry& g, MagStream& flag_a, MagStream& flag_b, MagStream& pixels,
                 std::uint8_t* flags, std::uint16_t* units) {
  const int page_lines = std::clamp(g.lines, 0, kPageLines);
  const int flag_bytes = std::clamp(g.flag_bytes, 0, kMaxFlagBytes);
  const int kept = std::min(flag_bytes, kPageBytes);
  // The flag A bits run on from line to line.
  std::uint8_t a = 0;
  int bits_left = 0;
  auto next_flag = [&](int x) -> std::uint8_t {
    if (bits_left == 0) {
      a = flag_a.Next();
      bits_left = 8;
    }
    if (a & 0x80) flags[x] ^= flag_b.Next();
    a = static_cast<std::uint8_t>(a << 1);
    --bits_left;
    return flags[x];
  };
  for (int y = 0; y < page_lines; ++y) {
    std::uint16_t* row = units + kMargin + y * kPageUnits;
    for (int x = 0; x < kept; ++x) {
      const std::uint8_t f = next_flag(x);
      std::uint16_t* t = row + 2 * x;
      const int left = f >> 4;
      const int right = f & 15;
      t[0] = left != 0 ? t[-kCopyDistance[left]] : pixels.Literal();
      t[1] = right != 0 ? t[1 - kCopyDistance[right]] : pixels.Literal();
    }
    for (int x = kept; x < flag_bytes; ++x) {
      const std::uint8_t f = next_flag(x);
      // Only the pixel bytes that literal units take need to be passed over.
      if ((f >> 4) == 0) pixels.Literal();
      if ((f & 15) == 0) pixels.Literal();
    }
  }
  // Nothing after the last page line can reach the page any more, so decoding stops here
  // even when the header claims many more lines.
}

// Appends the width x height block of the decoded page: each line shifted left so that pixel
// x1 comes first, the bits right of the image cleared, and 0 wherever the block reaches past
// the decoded lines or the image's own bytes of a row.
void AppendBlock(const MagGeometry& g, const std::uint16_t* units, int width, int height,
                 std::vector<std::uint8_t>& out) {
  const int block_row_bytes = BlockRowBytes(width);
  const int rows = std::min(height, std::clamp(g.lines, 0, kPageLines));
  const int row_bytes = std::clamp(g.row_bytes, 0, block_row_bytes);
  const int kept = std::clamp(g.flag_bytes, 0, kPageBytes);
  // A shifted byte takes bits from the byte after it.
  const int source_bytes = std::min(row_bytes + 1, kept);
  const int right = 8 - g.shift;
  const std::size_t base = out.size();
  out.resize(base + static_cast<std::size_t>(BlockSize(width, height)), 0);
  std::uint8_t* block = out.data() + base;
  for (int y = 0; y < rows; ++y) {
    const std::uint16_t* row = units + kMargin + y * kPageUnits;
    std::uint8_t planes[3][kPageBytes + 1] = {};
    for (int k = 0; k < source_bytes; ++k) {
      for (int plane = 0; plane < 3; ++plane) {
        const int shift = 4 * plane;
        const int high = (row[2 * k] >> shift) & 15;
        const int low = (row[2 * k + 1] >> shift) & 15;
        planes[plane][k] = static_cast<std::uint8_t>(high << 4 | low);
      }
    }
    for (int plane = 0; plane < 3; ++plane) {
      std::uint8_t* dst = block + (static_cast<std::size_t>(plane) * height + y) * block_row_bytes;
      const std::uint8_t* src = planes[plane];
      for (int j = 0; j < row_bytes; ++j) {
        dst[j] = static_cast<std::uint8_t>(((src[j] << 8 | src[j + 1]) >> right) & 0xFF);
      }
      if (g.last_byte >= 0 && g.last_byte < row_bytes) dst[g.last_byte] &= g.edge;
    }
  }
}

// The header as the decoder finds it: from the first byte of the file, signature included.
std::uint64_t FindHeader(const FileBytes& file, MagHeader& header) {
  ByteStream in(file.From(0));
  const std::uint64_t header_at = SkipToMagHeader(in);
  header = ReadMagHeader(in);
  return header_at;
}

// Where a stream starts: a 32-bit sum of the header position and the stream's offset.
std::uint64_t StreamStart(std::uint64_t header_at, std::uint32_t offset) {
  return static_cast<std::uint32_t>(header_at + offset);
}

}  // namespace

std::vector<ByteRange> MagRanges(const FileBytes& head) {
  MagHeader header;
  const std::uint64_t header_at = FindHeader(head, header);
  const MagGeometry g = GeometryOf(header);
  if (g.flag_bytes <= 0 || g.lines <= 0) return {};
  // The most each stream can give to the lines of the largest block: one flag A bit, at most
  // one flag B byte and two literal units of two pixel bytes per flag byte.
  // Flag bytes right of the page are decoded too, for what they take from the streams.
  const std::uint64_t flags = static_cast<std::uint64_t>(std::min(g.lines, kMaxBlockLines)) *
                              static_cast<std::uint64_t>(std::min(g.flag_bytes, kMaxFlagBytes));
  std::vector<ByteRange> streams = {{StreamStart(header_at, header.FlagAOffset), (flags + 7) / 8},
                                    {StreamStart(header_at, header.FlagBOffset), flags},
                                    {StreamStart(header_at, header.PixelOffset), 4 * flags}};
  std::sort(streams.begin(), streams.end(),
            [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
  std::vector<ByteRange> ranges;
  for (const ByteRange& r : streams) AddRange(ranges, r.offset, r.size);
  return ranges;
}

std::int16_t AppendMagBlock(const FileBytes& file, std::string_view name, int block_width, int block_height,
                            Console& console, std::vector<std::uint8_t>& out) {
  MagHeader header;
  const std::uint64_t header_at = FindHeader(file, header);
  const MagGeometry g = GeometryOf(header);
  std::unique_ptr<std::uint16_t[]> units(new (std::nothrow)
                                             std::uint16_t[kMargin + kPageLines * kPageUnits]());
  std::unique_ptr<std::uint8_t[]> flags(new (std::nothrow) std::uint8_t[kMaxFlagBytes]());
  if (!units || !flags) {
    console.Out(msg::CantRead(name));
    console.Out(msg::OutOfMemory());
    return -1;
  }
  MagStream flag_a(file.From(StreamStart(header_at, header.FlagAOffset)));
  MagStream flag_b(file.From(StreamStart(header_at, header.FlagBOffset)));
  MagStream pixels(file.From(StreamStart(header_at, header.PixelOffset)));
  DecodeUnits(g, flag_a, flag_b, pixels, flags.get(), units.get());
  AppendBlock(g, units.get(), block_width, block_height, out);
  return 0;
}

std::int16_t ConvertMag(const PatternFile& file, FileSystem& fs, Console& console,
                        std::vector<std::uint8_t>& out) {
  FileBytes bytes;
  if (!ReadConverterInput(file, ImageKind::kMag, fs, console, bytes)) return -1;
  return AppendMagBlock(bytes, FileNameText(file), file.Width, file.Height, console, out);
}

}  // namespace zrk
