// The header and palette of 16-colour MAG images: locating the header behind the comment,
// the probe for width and height, and the import of the palette into SetPalet.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "base/byte_stream.h"
#include "base/console.h"
#include "base/file_system.h"
#include "base/resource_set.h"

namespace zrk {

constexpr int kMagCommentLimit = 1024;
// The bytes at the start of a MAG file that can hold its signature, comment, header and
// palette: all that the probe and the palette import read.
constexpr std::uint64_t kMagHeadBytes = 8 + kMagCommentLimit + 80;
// The header and palette that follow the 0x1A.
constexpr int kMagHeaderBytes = 80;

// The 32 header bytes and the 48 palette bytes that follow them.
struct MagHeader {
  std::uint8_t ScreenMode = 0;
  std::int16_t X1 = 0;
  std::int16_t Y1 = 0;
  std::int16_t X2 = 0;
  std::int16_t Y2 = 0;
  std::uint32_t FlagAOffset = 0;
  std::uint32_t FlagBOffset = 0;
  std::uint32_t FlagBSize = 0;
  std::uint32_t PixelOffset = 0;
  std::uint32_t PixelSize = 0;
  std::array<std::uint8_t, 48> Palette{};  // 16 entries of G, R, B
};

// The 8 bytes a MAG file begins with.
inline constexpr char kMagSignature[] = "MAKI02  ";

// Whether `head` (the first bytes of a file) begins with the signature.
bool HasMagSignature(std::span<const std::uint8_t> head);

// Reads the 8-character signature from the current position (stopping early before a
// line feed) and tells whether it is exactly "MAKI02  ".
bool ReadMagSignature(ByteStream& in);

// Skips at most 1024 bytes, stopping after the first 0x1A, and returns the position
// reached: where the header begins. Without a 0x1A that is 1024 bytes on from the start,
// also when the file ends before.
std::uint64_t SkipToMagHeader(ByteStream& in);

// Reads the 80 bytes of header and palette from the current position; bytes beyond the
// end of the file read as 0xFF.
MagHeader ReadMagHeader(ByteStream& in);

// SkipToMagHeader then ReadMagHeader from the first byte of `file`, in one pass over a span:
// the header is returned in `header`, its offset as the result.
std::uint64_t FindMagHeader(std::span<const std::uint8_t> file, MagHeader& header);

// The 0x0GRB palette word of palette entry i (high four bits of each component).
std::uint16_t MagPaletteWord(const MagHeader& header, int i);

// Probes a MAG file read from its start: 0 with width x2 - x1 + 1 and height y2 - y1 + 1,
// or -1 after printing why the file is not a 16-colour MAG image.
std::int16_t ProbeMagHeader(ByteStream& in, std::int16_t& width, std::int16_t& height, Console& console);

// Fills SetPalet from the palette of the MAG file `name`: 0, or -1 after printing why
// (SetPalet then keeps its values).
std::int16_t LoadMagPalette(ResourceSet& set, const std::string& name, FileSystem& fs, Console& console);

}  // namespace zrk
