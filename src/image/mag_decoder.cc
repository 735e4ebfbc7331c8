// Decoding 16-colour MAG images into pattern blocks. The flag-and-copy scheme runs on 4-pixel
// units laid out on the 80-byte lines of a 640 x 400 page; each unit holds the nibbles of
// planes B, R and G side by side, so that a copy is one store whatever its planes hold.
#include "image/mag_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>
#include <string_view>

#include "base/byte_stream.h"
#include "base/messages.h"
#include "base/pattern_block.h"
#include "image/image_file.h"
#include "image/mag_header.h"
#include "image/pixel_planes.h"

namespace zrk {
namespace {

constexpr int kPageBytes = 80;              // bytes of one page line in each plane
constexpr int kPageUnits = 2 * kPageBytes;  // two 4-pixel units per byte
constexpr int kPageLines = 400;
constexpr int kMaxBlockLines = 255;  // a block has at most 255 rows
constexpr int kReachLines = 16;      // the farthest copy source lies 16 lines up
// (x2 >> 3) - (x1 >> 3) + 1 of two signed 16-bit edges is at most 4095 + 4096 + 1.
constexpr int kMaxFlagBytes = 8192;

// n units left and d lines up, for each flag value.
struct CopySource {
  int units_left;
  int lines_up;
};
constexpr std::array<CopySource, 16> kCopySources = {{{0, 0},
                                                       {1, 0},
                                                       {2, 0},
                                                       {4, 0},
                                                       {0, 1},
                                                       {1, 1},
                                                       {0, 2},
                                                       {1, 2},
                                                       {2, 2},
                                                       {0, 4},
                                                       {1, 4},
                                                       {2, 4},
                                                       {0, 8},
                                                       {1, 8},
                                                       {2, 8},
                                                       {0, 16}}};

// A unit holds the nibbles of planes B, R and G in bits 0-3, 8-11 and 16-19, the leftmost
// pixel in the top bit of each nibble, so that (left unit << 4) | right unit is the plane
// bytes of a page byte (PlaneBytes). The unit of pixel bytes p0, p1 is
// (PairPlaneBits(p0) << 2) | PairPlaneBits(p1).

// One of the three streams of the file, as far as the file holds it; bytes past its end
// read as 0xFF.
class MagStream {
 public:
  explicit MagStream(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t Next() { return next_ < bytes_.size() ? bytes_[next_++] : 0xFF; }

  // Whether the next `n` bytes are all in the file, and then where they are.
  bool Holds(std::size_t n) const { return next_ <= bytes_.size() && bytes_.size() - next_ >= n; }
  const std::uint8_t* Here() const { return bytes_.data() + next_; }

  void Skip(std::size_t n) { next_ += n; }

  // Whether every further byte reads as 0xFF.
  bool Ended() const { return next_ >= bytes_.size(); }

  // The bytes still held, empty once the stream has ended.
  std::span<const std::uint8_t> Rest() const {
    return Ended() ? std::span<const std::uint8_t>() : bytes_.subspan(next_);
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

// The lines of the page that one block needs, decoded. Only the first `bytes` page bytes of
// each line are kept, in lines of `stride` units: with a span narrower than the page the
// units from byte 79 on are never written, so zero units behind the kept ones stand for
// them (a leftward source from a line's first units reads there, in the line above). In
// front of line 0 lie kReachLines zero lines for sources above the page. Nothing else is
// cleared: every other unit that a source can name is decoded before it is read.
class PageLines {
 public:
  PageLines(int lines, int bytes, int kept)
      : stride_(kept >= kPageBytes - 1 ? kPageUnits : 2 * bytes + 4),
        units_(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(kReachLines + lines) * stride_]) {
    if (!units_) return;
    std::fill_n(units_.get(), static_cast<std::size_t>(kReachLines) * stride_, 0u);
    const int tail = stride_ - 2 * bytes;
    if (tail == 4) {
      // A fixed-size clear is four stores; a call per line would cost more than the line's copies.
      for (int y = 0; y < lines; ++y) std::memset(Line(y) + 2 * bytes, 0, 4 * sizeof(std::uint32_t));
    } else {
      for (int y = 0; y < lines; ++y) std::fill(Line(y) + 2 * bytes, Line(y) + stride_, 0u);
    }
  }
  bool ok() const { return units_ != nullptr; }
  int stride() const { return stride_; }
  std::uint32_t* Line(int y) { return units_.get() + static_cast<std::size_t>(kReachLines + y) * stride_; }

 private:
  int stride_;
  std::unique_ptr<std::uint32_t[]> units_;
};

// Where the two units of a page byte come from, for each flag byte: offsets in units from
// the unit itself back into the page store, counted along the page memory, lines `stride`
// units apart. 0 stands for a literal unit: no copy has its source in its own place.
struct UnitSources {
  std::int32_t left = 0;  // the page holds at most 16 + 400 lines of 160 units
  std::int32_t right = 0;
};
using SourceTable = std::array<UnitSources, 256>;

SourceTable MakeSourceTable(int stride) {
  std::array<std::int32_t, 16> back{};
  for (int flag = 1; flag < 16; ++flag) {
    back[flag] = -(kCopySources[flag].lines_up * stride + kCopySources[flag].units_left);
  }
  SourceTable table;
  for (int left = 0; left < 16; ++left) {
    for (int right = 0; right < 16; ++right) table[16 * left + right] = {back[left], back[right]};
  }
  return table;
}

// Pixel bytes taken by the literal units of each flag byte.
constexpr std::array<std::uint8_t, 256> MakeLiteralBytes() {
  std::array<std::uint8_t, 256> table{};
  for (int f = 0; f < 256; ++f) table[f] = static_cast<std::uint8_t>(2 * ((f >> 4) == 0) + 2 * ((f & 15) == 0));
  return table;
}
constexpr std::array<std::uint8_t, 256> kLiteralBytes = MakeLiteralBytes();

// The pixel bytes that the literal units of one line take, 0xFF past `end`. A line whose
// literals cannot reach the end (two pixel bytes per unit at most) is read unchecked.
template <bool kChecked>
struct Literals {
  const std::uint8_t* p;
  const std::uint8_t* end;

  std::uint32_t Unit() {
    if constexpr (kChecked) {
      if (end - p < 2) {
        const std::uint8_t p0 = p < end ? *p++ : 0xFF;
        const std::uint8_t p1 = p < end ? *p++ : 0xFF;
        return (PairPlaneBits(p0) << 2) | PairPlaneBits(p1);
      }
    }
    const std::uint32_t unit = (PairPlaneBits(p[0]) << 2) | PairPlaneBits(p[1]);
    p += 2;
    return unit;
  }
};

// Where the decoded lines go: each line shifted left so that pixel x1 comes first, the bits
// right of the image cleared, its first `filled` bytes into row y of each plane of the block.
struct BlockRows {
  std::uint8_t* block = nullptr;
  std::size_t row_bytes = 0;    // of the block
  std::size_t plane_bytes = 0;  // of the block
  int filled = 0;               // image bytes written per row
  int shift = 0;                // x1 & 7
  int edge_at = -1;             // the byte that holds the image's right edge, if written
  std::uint8_t edge = 0xFF;     // its mask
};

// Decodes the first `bytes` page bytes of one line into `t` from its flag bytes.
template <bool kChecked>
void DecodeUnits(const std::uint8_t* flags, const SourceTable& sources, int bytes, std::uint32_t* t,
                 Literals<kChecked>& line_literals) {
  // Worked on in a local copy, which stays in registers across the stores into the page.
  Literals<kChecked> literals = line_literals;
  const std::ptrdiff_t line_up = sources[0x44].left;  // one line up, no unit left
  auto decode = [&](std::uint8_t f, std::uint32_t* u) {
    if (f == 0x11) {
      // The commonest flag byte by far: both units repeat the unit before them.
      const std::uint32_t unit = u[-1];
      u[0] = unit;
      u[1] = unit;
      return;
    }
    if (f == 0x44) {
      // The next commonest: both units copy the two of the line above, in one move.
      std::memcpy(u, u + line_up, 2 * sizeof(std::uint32_t));
      return;
    }
    const UnitSources s = sources[f];
    // The right unit is decoded after the left one, which it may copy.
    u[0] = s.left != 0 ? u[s.left] : literals.Unit();
    u[1] = s.right != 0 ? u[1 + s.right] : literals.Unit();
  };
  // Four bytes a round: the loop's own count and test cost nearly as much as a copy.
  int k = 0;
  for (; k + 3 < bytes; k += 4, t += 8) {
    decode(flags[k], t);
    decode(flags[k + 1], t + 2);
    decode(flags[k + 2], t + 4);
    decode(flags[k + 3], t + 6);
  }
  for (; k < bytes; ++k, t += 2) decode(flags[k], t);
  line_literals = literals;
}

// Eight bytes as a big-endian word and back, each one load or store.
std::uint64_t LoadBigEndian(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w;
}
void StoreBigEndian(std::uint8_t* p, std::uint64_t w) {
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  std::memcpy(p, &w, 8);
}

// Writes `n` bytes of each of the three bit strings `from` (which hold n + 1 bytes each),
// shifted left by 1 to 7 bits, into the rows `to`. A row of eight bytes or more ends with a
// move of its last eight bytes, which may write some bytes a second time, with the same values.
void ShiftRows(const std::array<std::array<std::uint8_t, kPageBytes + 1>, 3>& from, int n, int shift,
               std::uint8_t* const (&to)[3]) {
  auto eight = [&](int j) {
    for (int p = 0; p < 3; ++p) {
      const std::uint8_t* f = from[p].data() + j;
      StoreBigEndian(to[p] + j, (LoadBigEndian(f) << shift) | (f[8] >> (8 - shift)));
    }
  };
  if (n < 8) {
    for (int p = 0; p < 3; ++p) {
      for (int j = 0; j < n; ++j) {
        to[p][j] = static_cast<std::uint8_t>((from[p][j] << shift) | (from[p][j + 1] >> (8 - shift)));
      }
    }
    return;
  }
  for (int j = 0; j + 8 < n; j += 8) eight(j);
  eight(n - 8);
}

// Writes the first `filled` bytes of a decoded line into one row of each plane, shifted
// left by `shift` bits; the unit pair behind the last kept byte is the zero tail. Kept apart
// from the decoding, this loop has no dependence from byte to byte, so the compiler runs it
// on several bytes at once; the rows and the page never overlap, and saying so (`__restrict`)
// spares the overlap checks on every line.
template <bool kShifted>
void PutLine(const std::uint32_t* __restrict t, int filled, int shift, std::uint8_t* __restrict plane_b,
             std::uint8_t* __restrict plane_r, std::uint8_t* __restrict plane_g) {
  auto put = [&](int j, std::uint32_t v) {
    plane_b[j] = static_cast<std::uint8_t>(v);
    plane_r[j] = static_cast<std::uint8_t>(v >> 8);
    plane_g[j] = static_cast<std::uint8_t>(v >> 16);
  };
  if constexpr (!kShifted) {
    for (int j = 0; j < filled; ++j, t += 2) put(j, (t[0] << 4) | t[1]);
  } else {
    // Each block byte takes bits from two page bytes. The page bytes go into rows of their
    // own first, with the byte behind the last one, and the block rows take those eight
    // bytes at a time as big-endian words shifted left, the next byte's top bits shifted in.
    std::array<std::array<std::uint8_t, kPageBytes + 1>, 3> line;
    for (int j = 0; j <= filled; ++j) {
      const std::uint32_t v = (t[2 * j] << 4) | t[2 * j + 1];
      line[0][j] = static_cast<std::uint8_t>(v);
      line[1][j] = static_cast<std::uint8_t>(v >> 8);
      line[2][j] = static_cast<std::uint8_t>(v >> 16);
    }
    std::uint8_t* const rows[3] = {plane_b, plane_r, plane_g};
    ShiftRows(line, filled, shift, rows);
  }
}

// The flag A stream as a string of bits, the leftmost first, one per flag byte of the image
// (they run on from line to line); bits past the end of the stream are 1.
class FlagABits {
 public:
  static constexpr int kWindow = 56;  // bits that Window() always holds whole

  explicit FlagABits(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // Whether every further bit is 1.
  bool Ended() const { return used_ / 8 >= bytes_.size(); }

  // The next 64 bits, the first in the top bit; at least kWindow of them are unused ones.
  std::uint64_t Window() const {
    const std::uint64_t at = used_ / 8;
    std::uint64_t w = 0;
    if (at + 8 <= bytes_.size()) {
      w = LoadBigEndian(bytes_.data() + at);
    } else {
      for (std::uint64_t i = 0; i < 8; ++i) w = (w << 8) | (at + i < bytes_.size() ? bytes_[at + i] : 0xFF);
    }
    return w << (used_ % 8);
  }

  void Skip(std::uint64_t bits) { used_ += bits; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t used_ = 0;
};

// Applies the flag A bits of one line to its flag bytes: a bit of 1 XORs the next flag B
// byte into its flag byte. Up to 56 bits are taken at once and only the set ones visited.
void ApplyFlagBits(std::span<std::uint8_t> flags, int bytes, FlagABits& flag_a, MagStream& flag_b_stream,
                   const MagStream& pixels) {
  // Worked on in a local copy: the stores into the flag bytes could otherwise alias it.
  MagStream flag_b = flag_b_stream;
  const int flag_bytes = static_cast<int>(flags.size());
  for (int x = 0; x < flag_bytes;) {
    const int run = std::min(flag_bytes - x, FlagABits::kWindow);
    if (flag_a.Ended() && pixels.Ended() && x >= bytes) {
      // Past the ends of flag A and the pixels every flag A bit is 1, so each flag byte
      // left takes one flag B byte, and what the flags right of the kept bytes become
      // can no longer change anything: a hostile span of thousands of bytes costs no more.
      const int rest = flag_bytes - x;
      flag_b.Skip(static_cast<std::size_t>(rest));
      flag_a.Skip(static_cast<std::uint64_t>(rest));
      break;
    }
    // The top `run` bits belong to flag bytes x to x + run - 1.
    std::uint64_t bits = flag_a.Window() & ~(~std::uint64_t{0} >> run);
    if (flag_b.Holds(static_cast<std::size_t>(run))) {
      // Read without a check per byte: the run takes at most `run` flag B bytes.
      // The window is shifted past each set bit, `at` following it along the flag bytes.
      const std::uint8_t* const start = flag_b.Here();
      const std::uint8_t* b = start;
      std::uint8_t* at = flags.data() + x;
      while (bits != 0) {
        const int i = std::countl_zero(bits);
        at += i;
        *at++ ^= *b++;
        bits = (bits << i) << 1;
      }
      flag_b.Skip(static_cast<std::size_t>(b - start));
    } else {
      while (bits != 0) {
        const int i = std::countl_zero(bits);
        flags[x + i] ^= flag_b.Next();
        bits ^= std::uint64_t{1} << (63 - i);
      }
    }
    flag_a.Skip(static_cast<std::uint64_t>(run));
    x += run;
  }
  flag_b_stream = flag_b;
}

// Runs the flag-and-copy decoding of `lines` lines into `page`, keeping `bytes` page bytes
// of each, and writes each line into `rows` as soon as it is decoded. Flag bytes right of
// the kept ones are still decoded for what they take from the streams.
void DecodeLines(const MagGeometry& g, int lines, int bytes, FlagABits& flag_a, MagStream& flag_b,
                 MagStream& pixels, PageLines& page, const BlockRows& rows) {
  const int flag_bytes = std::clamp(g.flag_bytes, 0, kMaxFlagBytes);
  const SourceTable sources = MakeSourceTable(page.stride());
  std::vector<std::uint8_t> flags(static_cast<std::size_t>(flag_bytes), 0);
  for (int y = 0; y < lines; ++y) {
    ApplyFlagBits(flags, bytes, flag_a, flag_b, pixels);
    std::uint32_t* t = page.Line(y);
    const std::span<const std::uint8_t> rest = pixels.Rest();
    std::size_t taken = 0;
    auto decode = [&]<bool kChecked>(Literals<kChecked> literals) {
      DecodeUnits(flags.data(), sources, bytes, t, literals);
      taken = static_cast<std::size_t>(literals.p - rest.data());
    };
    if (rest.size() >= 4 * static_cast<std::size_t>(bytes)) {
      decode(Literals<false>{rest.data(), rest.data() + rest.size()});
    } else {
      decode(Literals<true>{rest.data(), rest.data() + rest.size()});
    }
    std::uint8_t* b = rows.block + static_cast<std::size_t>(y) * rows.row_bytes;
    if (rows.shift == 0) {
      PutLine<false>(t, rows.filled, 0, b, b + rows.plane_bytes, b + 2 * rows.plane_bytes);
    } else {
      PutLine<true>(t, rows.filled, rows.shift, b, b + rows.plane_bytes, b + 2 * rows.plane_bytes);
    }
    if (rows.filled < static_cast<int>(rows.row_bytes)) {
      // The bytes right of the image.
      const std::size_t right = rows.row_bytes - static_cast<std::size_t>(rows.filled);
      for (int p = 0; p < 3; ++p) std::memset(b + p * rows.plane_bytes + rows.filled, 0, right);
    }
    if (rows.edge_at >= 0) {
      b[rows.edge_at] &= rows.edge;
      b[rows.plane_bytes + rows.edge_at] &= rows.edge;
      b[2 * rows.plane_bytes + rows.edge_at] &= rows.edge;
    }
    pixels.Skip(taken);
    // The pixel bytes that the literal units right of the kept ones take.
    if (bytes < flag_bytes && !pixels.Ended()) {
      std::size_t skipped = 0;
      for (int x = bytes; x < flag_bytes; ++x) skipped += kLiteralBytes[flags[x]];
      pixels.Skip(skipped);
    }
  }
}

// The header as the decoder finds it: from the first byte of the file, signature included.
std::uint64_t FindHeader(const FileBytes& file, MagHeader& header) { return FindMagHeader(file.From(0), header); }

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

namespace {

// Sets every byte of the block_width x block_height block at `block`: 0, or -1 after printing
// why.
std::int16_t WriteMagBlock(const FileBytes& file, std::string_view name, int block_width, int block_height,
                           Console& console, std::uint8_t* block) {
  if (block_width <= 0 || block_height <= 0) return 0;  // an empty block
  MagHeader header;
  const std::uint64_t header_at = FindHeader(file, header);
  const MagGeometry g = GeometryOf(header);
  const int block_row_bytes = BlockRowBytes(block_width);
  const std::size_t plane_bytes = static_cast<std::size_t>(block_height) * static_cast<std::size_t>(block_row_bytes);
  // Only the lines and bytes that reach the block, and the bytes their shift takes bits from.
  const int lines = std::min({block_height, std::max(g.lines, 0), kPageLines});
  const int row_bytes = std::clamp(g.row_bytes, 0, block_row_bytes);
  const int kept = std::clamp(g.flag_bytes, 0, kPageBytes);
  // A span of 79 or 80 bytes reaches the page's last units, which leftward sources read.
  const int bytes = kept >= kPageBytes - 1 ? kept : std::min(row_bytes + 1, kept);
  if (lines > 0 && row_bytes > 0) {
    PageLines page(lines, bytes, kept);
    if (!page.ok()) {
      console.Out(msg::CantRead(name));
      console.Out(msg::OutOfMemory());
      return -1;
    }
    FlagABits flag_a(file.From(StreamStart(header_at, header.FlagAOffset)));
    MagStream flag_b(file.From(StreamStart(header_at, header.FlagBOffset)));
    MagStream pixels(file.From(StreamStart(header_at, header.PixelOffset)));
    BlockRows rows;
    rows.block = block;
    rows.row_bytes = static_cast<std::size_t>(block_row_bytes);
    rows.plane_bytes = plane_bytes;
    // Image bytes from the kept ones on stay 0 (only edges that wrap in 16 bits give more
    // image bytes than flag bytes).
    rows.filled = std::min(row_bytes, bytes);
    rows.shift = g.shift;
    rows.edge_at = g.last_byte >= 0 && g.last_byte < rows.filled ? g.last_byte : -1;
    rows.edge = g.edge;
    DecodeLines(g, lines, bytes, flag_a, flag_b, pixels, page, rows);
    if (lines < block_height) {
      // The rows below the image.
      const std::size_t written = static_cast<std::size_t>(lines) * rows.row_bytes;
      for (int p = 0; p < 3; ++p) std::memset(block + p * plane_bytes + written, 0, plane_bytes - written);
    }
  } else {
    std::memset(block, 0, 3 * plane_bytes);
  }
  return 0;
}

}  // namespace

template <class Bytes>
std::int16_t AppendMagBlock(const FileBytes& file, std::string_view name, int block_width, int block_height,
                            Console& console, Bytes& out) {
  const std::size_t base = out.size();
  if (WriteMagBlock(file, name, block_width, block_height, console, GrowBlock(out, block_width, block_height)) < 0) {
    out.resize(base);  // nothing appended
    return -1;
  }
  return 0;
}

template <class Bytes>
std::int16_t ConvertMag(const PatternFile& file, FileSystem& fs, Console& console, Bytes& out) {
  FileBytes bytes;
  if (!ReadConverterInput(file, ImageKind::kMag, fs, console, bytes)) return -1;
  return AppendMagBlock(bytes, FileNameText(file), file.Width, file.Height, console, out);
}

template std::int16_t AppendMagBlock(const FileBytes&, std::string_view, int, int, Console&,
                                     std::vector<std::uint8_t>&);
template std::int16_t AppendMagBlock(const FileBytes&, std::string_view, int, int, Console&, BlockBytes&);
template std::int16_t ConvertMag(const PatternFile&, FileSystem&, Console&, std::vector<std::uint8_t>&);
template std::int16_t ConvertMag(const PatternFile&, FileSystem&, Console&, BlockBytes&);

}  // namespace zrk
