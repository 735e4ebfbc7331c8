// PCK images: width and height as little-endian signed 16-bit numbers, then for each row
// from the top that row of plane B, of plane R and of plane G.
#include "image/pck_image.h"

#include <string>

#include "base/byte_io.h"
#include "base/messages.h"
#include "base/pattern_block.h"
#include "image/image_file.h"
#include "image/pixel_planes.h"
#include "image/planar_block.h"

namespace zrk {

namespace {

constexpr std::uint32_t kPckHeaderSize = 4;
// The widest image whose row size the reader computes without wrapping.
constexpr int kMaxEncodedWidth = 32760;
constexpr int kMaxEncodedHeight = 32767;

// The bits of a row's last byte that belong to the image; 0xFF when the width fills it.
std::uint8_t EdgeMask(std::int16_t width) {
  const int used = width % 8;
  if (width <= 0 || used == 0) return 0xFF;
  return static_cast<std::uint8_t>(0xFF << (8 - used));
}

}  // namespace

std::int16_t ProbePckHeader(ByteStream& in, std::int16_t& width, std::int16_t& height, Console&) {
  // A file shorter than the header reads 0xFF for each missing byte, as the rows do; the
  // sizes then come out negative and the pattern probe turns the file down.
  std::uint8_t b[kPckHeaderSize];
  for (std::uint8_t& v : b) {
    const int c = in.Get();
    v = c < 0 ? 0xFF : static_cast<std::uint8_t>(c);
  }
  width = static_cast<std::int16_t>(GetU16Le(b));
  height = static_cast<std::int16_t>(GetU16Le(b + 2));
  return 0;
}

namespace {

PlanarLayout PckLayout(std::int16_t width, std::int16_t height) {
  PlanarLayout layout;
  layout.height = height;
  layout.row_bytes = StoredRowBytes(width);
  layout.first_row = kPckHeaderSize;
  if (layout.row_bytes > 0) {
    layout.edge_mask = EdgeMask(width);
    layout.row_step = 3 * static_cast<std::uint32_t>(layout.row_bytes);
    layout.plane_step = static_cast<std::uint32_t>(layout.row_bytes);
  }
  return layout;
}

PlanarLayout PckLayoutOf(const FileBytes& file) {
  ByteStream in(file.From(0));
  std::int16_t width = 0;
  std::int16_t height = 0;
  BufferConsole silent;  // the probe never prints
  ProbePckHeader(in, width, height, silent);
  return PckLayout(width, height);
}

}  // namespace

std::vector<ByteRange> PckRanges(const FileBytes& head) { return PlanarRanges(PckLayoutOf(head)); }

template <class Bytes>
void AppendPckBlock(const FileBytes& file, int block_width, int block_height, Bytes& out) {
  AppendPlanarBlock(file, PckLayoutOf(file), block_width, block_height, out);
}

template <class Bytes>
std::int16_t ConvertPck(const PatternFile& file, FileSystem& fs, Console& console, Bytes& out) {
  FileBytes bytes;
  if (!ReadConverterInput(file, ImageKind::kPck, fs, console, bytes)) return -1;
  AppendPckBlock(bytes, file.Width, file.Height, out);
  return 0;
}

template void AppendPckBlock(const FileBytes&, int, int, std::vector<std::uint8_t>&);
template void AppendPckBlock(const FileBytes&, int, int, BlockBytes&);
template std::int16_t ConvertPck(const PatternFile&, FileSystem&, Console&, std::vector<std::uint8_t>&);
template std::int16_t ConvertPck(const PatternFile&, FileSystem&, Console&, BlockBytes&);

std::vector<std::uint8_t> EncodePck(const IndexedImage& image) {
  const int w = image.width;
  const int h = image.height;
  // A size the header cannot hold, or pixels missing, gives no file at all.
  if (w < 0 || h < 0 || w > kMaxEncodedWidth || h > kMaxEncodedHeight ||
      !HasAllPixels(image)) {
    return {};
  }
  const int row_bytes = BlockRowBytes(w);
  std::vector<std::uint8_t> file;
  AppendU16Le(file, static_cast<std::uint16_t>(w));
  AppendU16Le(file, static_cast<std::uint16_t>(h));
  file.resize(kPckHeaderSize + static_cast<std::size_t>(3) * h * row_bytes, 0);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row_b = file.data() + kPckHeaderSize + static_cast<std::size_t>(3) * y * row_bytes;
    PackPlaneRows(image.pixels.data() + static_cast<std::size_t>(y) * w, w, row_b, row_b + row_bytes,
                  row_b + 2 * row_bytes);
  }
  return file;
}

}  // namespace zrk
