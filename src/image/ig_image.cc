// IG images: the text header (signature, then width and height as 4-character decimal
// fields) and the three planes stored one after the other.
#include "image/ig_image.h"

#include <string>
#include <string_view>

#include "base/messages.h"
#include "base/pattern_block.h"
#include "image/image_file.h"
#include "image/pixel_planes.h"
#include "image/planar_block.h"

namespace zrk {

namespace {

constexpr std::uint8_t kSignature[8] = {0xFD, 'B', 'R', 'G', ' ', ' ', ' ', ' '};
constexpr int kSizeField = 4;
constexpr std::uint32_t kIgHeaderSize = 16;
// The largest size that fits a 4-character field.
constexpr int kMaxEncodedSide = 9999;

// Reads a text field of at most `size` bytes. It ends early at the end of the file or
// before a line feed, which stays unread so that the next field starts with it.
std::string ReadField(ByteStream& in, int size) {
  std::string field;
  for (int i = 0; i < size; ++i) {
    const int c = in.Get();
    if (c < 0) break;
    if (c == '\n') {
      in.Seek(in.Position() - 1);
      break;
    }
    field.push_back(static_cast<char>(c));
  }
  return field;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Leading white space, an optional sign, then digits up to the first other character;
// 0 when there are no digits. A field has at most four characters, so the value fits.
std::int16_t ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return static_cast<std::int16_t>(negative ? -value : value);
}

// A size as the right-aligned 4-character field.
void AppendSizeField(std::vector<std::uint8_t>& out, int value) {
  std::string text = std::to_string(value);
  out.insert(out.end(), static_cast<std::size_t>(kSizeField) - text.size(), ' ');
  out.insert(out.end(), text.begin(), text.end());
}

// Reads the header from the start of `in`: false when the signature differs.
bool ParseIgHeader(ByteStream& in, std::int16_t& width, std::int16_t& height) {
  const std::string signature = ReadField(in, static_cast<int>(sizeof kSignature));
  bool ok = signature.size() == sizeof kSignature;
  for (std::size_t i = 0; ok && i < sizeof kSignature; ++i) {
    ok = static_cast<std::uint8_t>(signature[i]) == kSignature[i];
  }
  if (!ok) return false;
  width = ParseDecimal(ReadField(in, kSizeField));
  height = ParseDecimal(ReadField(in, kSizeField));
  return true;
}

// Where the rows of an image of this header lie.
PlanarLayout IgLayout(std::int16_t width, std::int16_t height) {
  PlanarLayout layout;
  layout.height = height;
  layout.row_bytes = StoredRowBytes(width);
  layout.first_row = kIgHeaderSize;
  if (height > 0 && layout.row_bytes > 0) {
    // Both factors come from 4-character fields, so the plane size is far below 2^31.
    layout.row_step = static_cast<std::uint32_t>(layout.row_bytes);
    layout.plane_step = static_cast<std::uint32_t>(height) * layout.row_step;
  }
  return layout;
}

}  // namespace

std::int16_t ProbeIgHeader(ByteStream& in, std::int16_t& width, std::int16_t& height, Console& console) {
  std::int16_t w = 0;
  std::int16_t h = 0;
  if (!ParseIgHeader(in, w, h)) {
    console.Out(msg::IgHeaderBad());
    return -1;
  }
  width = w;
  height = h;
  return 0;
}

std::vector<ByteRange> IgRanges(const FileBytes& head) {
  ByteStream in(head.From(0));
  std::int16_t width = 0;
  std::int16_t height = 0;
  if (!ParseIgHeader(in, width, height)) return {};
  return PlanarRanges(IgLayout(width, height));
}

template <class Bytes>
std::int16_t AppendIgBlock(const FileBytes& file, int block_width, int block_height, Console& console, Bytes& out) {
  ByteStream in(file.From(0));
  std::int16_t width = 0;
  std::int16_t height = 0;
  if (ProbeIgHeader(in, width, height, console) != 0) return -1;
  AppendPlanarBlock(file, IgLayout(width, height), block_width, block_height, out);
  return 0;
}

template <class Bytes>
std::int16_t ConvertIg(const PatternFile& file, FileSystem& fs, Console& console, Bytes& out) {
  FileBytes bytes;
  if (!ReadConverterInput(file, ImageKind::kIg, fs, console, bytes)) return -1;
  return AppendIgBlock(bytes, file.Width, file.Height, console, out);
}

template std::int16_t AppendIgBlock(const FileBytes&, int, int, Console&, std::vector<std::uint8_t>&);
template std::int16_t AppendIgBlock(const FileBytes&, int, int, Console&, BlockBytes&);
template std::int16_t ConvertIg(const PatternFile&, FileSystem&, Console&, std::vector<std::uint8_t>&);
template std::int16_t ConvertIg(const PatternFile&, FileSystem&, Console&, BlockBytes&);

std::vector<std::uint8_t> EncodeIg(const IndexedImage& image) {
  const int w = image.width;
  const int h = image.height;
  // A size the header cannot hold, or pixels missing, gives no file at all.
  if (w < 0 || h < 0 || w > kMaxEncodedSide || h > kMaxEncodedSide ||
      !HasAllPixels(image)) {
    return {};
  }
  const int row_bytes = BlockRowBytes(w);
  std::vector<std::uint8_t> file(kSignature, kSignature + sizeof kSignature);
  AppendSizeField(file, w);
  AppendSizeField(file, h);
  const std::size_t body = file.size();
  file.resize(body + static_cast<std::size_t>(3) * h * row_bytes, 0);
  const std::size_t plane_bytes = static_cast<std::size_t>(h) * row_bytes;
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row_b = file.data() + body + static_cast<std::size_t>(y) * row_bytes;
    PackPlaneRows(image.pixels.data() + static_cast<std::size_t>(y) * w, w, row_b, row_b + plane_bytes,
                  row_b + 2 * plane_bytes);
  }
  return file;
}

}  // namespace zrk
