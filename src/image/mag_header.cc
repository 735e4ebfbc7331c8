// Locating and reading the MAG header; probing and palette import.
#include "image/mag_header.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "base/byte_io.h"
#include "base/file_system.h"
#include "base/file_names.h"
#include "base/messages.h"
#include "image/image_file.h"

namespace zrk {

// Finds the header that follows a MAG file's variable-length comment and decodes its fixed 80
// bytes, either from a stream or from a span. The stream calls depend on order, since each starts
// where the one before stopped: signature, skip, read. Both routes end in the same parser and pad
// missing bytes with 0xFF. The probe and the palette import take the stream route and turn down a
// ScreenMode with its top bit set.
bool HasMagSignature(std::span<const std::uint8_t> head) {
  return head.size() >= 8 && std::equal(head.begin(), head.begin() + 8, kMagSignature);
}

bool ReadMagSignature(ByteStream& in) {
  const char* kSignature = kMagSignature;
  for (int i = 0; i < 8; ++i) {
    int c = in.Get();
    if (c == '\n') {
      // The field ends before a line feed, which stays unread.
      in.Seek(in.Position() - 1);
      return false;
    }
    // At the end of the data c is negative and equals no unsigned character, so a short file fails
    // here too.
    if (c != static_cast<unsigned char>(kSignature[i])) return false;
  }
  return true;
}

std::uint64_t SkipToMagHeader(ByteStream& in) {
  // The limit counts from the current position, not from the file's start. After the 8-byte
  // signature, bytes 8 to 1031 are searched, and without a mark the header is taken to lie at
  // 1032.
  const std::uint64_t start = in.Position();
  for (int i = 0; i < kMagCommentLimit; ++i) {
    int c = in.Get();
    if (c == 0x1A) return in.Position();
    if (c < 0) break;
  }
  // Without a 0x1A the header lies right after the skipped bytes, also when the file is
  // shorter than they are: the offsets in it count from there.
  in.Seek(start + kMagCommentLimit);
  return in.Position();
}

namespace {

// The header's fields from its 80 bytes.
MagHeader ParseMagHeader(const std::uint8_t (&b)[kMagHeaderBytes]) {
  MagHeader h;
  h.ScreenMode = b[3];
  // Coordinates are little-endian and signed, so bytes FF FF give -1, while the offsets and sizes
  // below stay unsigned.
  h.X1 = static_cast<std::int16_t>(GetU16Le(b + 4));
  h.Y1 = static_cast<std::int16_t>(GetU16Le(b + 6));
  h.X2 = static_cast<std::int16_t>(GetU16Le(b + 8));
  h.Y2 = static_cast<std::int16_t>(GetU16Le(b + 10));
  h.FlagAOffset = GetU32Le(b + 12);
  h.FlagBOffset = GetU32Le(b + 16);
  h.FlagBSize = GetU32Le(b + 20);
  h.PixelOffset = GetU32Le(b + 24);
  h.PixelSize = GetU32Le(b + 28);
  for (int i = 0; i < 48; ++i) h.Palette[i] = b[32 + i];
  return h;
}

}  // namespace

MagHeader ReadMagHeader(ByteStream& in) {
  std::uint8_t b[kMagHeaderBytes];
  for (std::uint8_t& v : b) {
    int c = in.Get();
    // A file that ends before the ScreenMode byte gets 0xFF there, so callers that test 0x80
    // reject it.
    v = c < 0 ? 0xFF : static_cast<std::uint8_t>(c);
  }
  return ParseMagHeader(b);
}

std::uint64_t FindMagHeader(std::span<const std::uint8_t> file, MagHeader& header) {
  const auto searched = file.first(std::min<std::size_t>(file.size(), kMagCommentLimit));
  const auto mark = std::find(searched.begin(), searched.end(), std::uint8_t{0x1A});
  // The header starts one past the mark: a 0x1A at index 30 gives 31.
  const std::uint64_t at = mark != searched.end() ? static_cast<std::uint64_t>(mark - searched.begin()) + 1
                                                  : static_cast<std::uint64_t>(kMagCommentLimit);
  std::uint8_t b[kMagHeaderBytes];
  std::fill(std::begin(b), std::end(b), std::uint8_t{0xFF});
  // Without a mark `at` is 1024 even for a 50-byte file; the test keeps the subtraction below from
  // wrapping, and the header stays all 0xFF.
  if (at < file.size()) {
    const std::size_t n = std::min<std::size_t>(file.size() - static_cast<std::size_t>(at), kMagHeaderBytes);
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), n, b);
  }
  header = ParseMagHeader(b);
  return at;
}

std::uint16_t MagPaletteWord(const MagHeader& header, int i) {
  const std::uint8_t g = header.Palette[3 * i];
  const std::uint8_t r = header.Palette[3 * i + 1];
  const std::uint8_t b = header.Palette[3 * i + 2];
  // G 0x80, R 0xFF, B 0x1F give 0x8F1.
  return static_cast<std::uint16_t>(((g >> 4) << 8) | ((r >> 4) << 4) | (b >> 4));
}

std::int16_t ProbeMagHeader(ByteStream& in, std::int16_t& width, std::int16_t& height, Console& console) {
  if (!ReadMagSignature(in)) {
    console.Out(msg::NotMag());
    return -1;
  }
  SkipToMagHeader(in);
  MagHeader h = ReadMagHeader(in);
  if (h.ScreenMode & 0x80) {
    console.Out(msg::Mag256Colours());
    return -1;
  }
  // Both edges are inclusive: X1 = 8 and X2 = 647 give 640.
  width = static_cast<std::int16_t>(h.X2 - h.X1 + 1);
  height = static_cast<std::int16_t>(h.Y2 - h.Y1 + 1);
  return 0;
}

std::int16_t LoadMagPalette(ResourceSet& set, const std::string& name, FileSystem& fs, Console& console) {
  // A file named like an image is read with its block ranges, so that the probe and the
  // converter of the same file take the same bytes.
  ReadStatus status = ReadStatus::kOk;
  const std::shared_ptr<const FileBytes> bytes = HoldImageFile(set, fs, name, ImageKindOf(name), true, status);
  switch (status) {
    case ReadStatus::kOk:
      break;
    case ReadStatus::kCannotOpen:
      console.Out(msg::CantOpen(name));
      return -1;
    case ReadStatus::kReadError:
      console.Out(msg::ErrorCantRead(name));
      return -1;
  }
  ByteStream in(bytes->From(0));
  if (!ReadMagSignature(in)) {
    console.Out(msg::NotMag());
    console.Out(msg::ErrorFileName(name));
    return -1;
  }
  SkipToMagHeader(in);
  MagHeader h = ReadMagHeader(in);
  if (h.ScreenMode & 0x80) {
    console.Out(msg::Mag256Colours());
    console.Out(msg::ErrorFileName(name));
    return -1;
  }
  // SetPalet is first written here, after the last failing return, which is how a failure leaves
  // it unchanged.
  for (int i = 0; i < 16; ++i) set.Header.SetPalet.Entry[i] = MagPaletteWord(h, i);
  return 0;
}

}  // namespace zrk
