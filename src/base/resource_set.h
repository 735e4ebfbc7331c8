// The one record a compilation fills: the 310-byte resource header and the compiler's
// working data (plane exchange choice, pattern files, pattern pairs).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_bytes.h"
#include "base/file_names.h"

namespace zrk {

constexpr int kMaxChars = 4;
constexpr int kMaxPatternFiles = 8;
constexpr std::size_t kHeaderSize = 310;
constexpr std::size_t kCharRecordSize = 41;
constexpr std::size_t kCharRecordOffset = 146;
constexpr std::int32_t kPatternAreaLimit = 32768;

// Sixteen colours as 0x0GRB words, entry i for colour number i.
struct Palette {
  std::array<std::uint16_t, 16> Entry{};
};

// Plane p (0 B, 1 R, 2 G) lies at PlaneSegment[p]:PlaneOffset[p].
struct PlaneTable {
  std::array<std::uint16_t, 3> PlaneSegment{};
  std::array<std::uint16_t, 3> PlaneOffset{};
};

// One character's 41 header bytes (the reserved bytes are not held; they are always 0).
struct CharRecord {
  std::uint16_t Pattern1Offset = 0;
  std::uint16_t Pattern2Offset = 0;
  std::uint16_t CurrentPatternOffset = 0;
  std::uint8_t SizeX = 0;
  std::uint8_t SizeY = 0;
  std::int16_t DispMinY = 0;
  std::int16_t DispMaxY = 0;
  std::int16_t DispX = 0;
  std::int16_t DispY = 0;
  std::uint8_t Pt1Time = 0;
  std::uint8_t Pt2Time = 0;
  std::uint8_t PatternTimer = 0;
  std::uint8_t CurrentPattern = 0;
  std::uint8_t Per255 = 0;
  std::uint8_t AnimeMode = 0;
  std::uint8_t Move1MaskX = 0;
  std::uint8_t Move1MaskY = 0;
  std::uint8_t Move2MaskX = 0;
  std::uint8_t Move2MaskY = 0;
  std::int8_t Move1AddX = 0;
  std::int8_t Move1AddY = 0;
  std::int8_t Move2AddX = 0;
  std::int8_t Move2AddY = 0;
  std::int8_t VelocityX = 0;
  std::int8_t VelocityY = 0;
  std::uint8_t Speed = 0;
  std::uint8_t Move1TimeMask = 0;
  std::uint8_t Move1TimeAdd = 0;
  std::uint8_t Move2TimeMask = 0;
  std::uint8_t Move2TimeAdd = 0;
  std::uint8_t MoveTimer = 0;
};

// The header as the display program reads it; serialised by WriteHeaderBytes.
struct ResourceHeader {
  std::array<std::uint8_t, 14> Signature{};
  std::array<std::uint8_t, 32> Message{};
  std::uint8_t MessageEnd = 0;
  std::array<std::uint8_t, 16> Desiner{};
  std::uint8_t DesinerEnd = 0;
  std::uint8_t CharNo = 0;
  std::uint8_t CharNoCopy = 0;
  std::uint16_t Time = 0;
  std::uint16_t TimeCopy = 0;
  zrk::PlaneTable PlaneTable;
  zrk::Palette SetPalet;
  zrk::Palette RetPalet;
  std::array<zrk::CharRecord, kMaxChars> CharRecord{};
};

// One image file named by the script (in memory only).
struct PatternFile {
  std::array<char, 32> FileName{};  // zero-terminated; empty = not named
  std::int32_t DataOffset = -1;     // negative = no block
  std::uint8_t Width = 0;
  std::uint8_t Height = 0;
};

// The two patterns of one character, as indexes of PatternFile entries (-1 = not given).
struct PatternPair {
  std::int16_t Pattern1 = -1;
  std::int16_t Pattern2 = -1;
};

// A further block of a pattern file that characters of more than one size use: the file
// gets one block per size; the first size's block is the file's own DataOffset.
struct ExtraBlock {
  std::int16_t File = 0;
  std::uint8_t Width = 0;
  std::uint8_t Height = 0;
  std::int32_t DataOffset = 0;
};

// An image file the run has read, for a pattern or for a palette, kept so that no file is
// read twice: the palette import, the probe and the converter all take these bytes.
struct HeldFile {
  std::string Name;
  // The kind whose block ranges were read; kUnknown when only the head was (a palette file
  // whose name is no image's).
  ImageKind Kind = ImageKind::kUnknown;
  // Whether the bytes read hold all that a MAG palette import looks at.
  bool MagHead = false;
  std::shared_ptr<const FileBytes> Bytes;
};

struct ResourceSet {
  ResourceHeader Header;
  std::int16_t XChangePlane = -1;
  std::array<zrk::PatternFile, kMaxPatternFiles> PatternFile{};
  std::array<zrk::PatternPair, kMaxChars> PatternPair{};
  std::vector<ExtraBlock> ExtraBlocks;
  // What the probe read of each named pattern file; the writer converts these same bytes.
  std::array<std::shared_ptr<const FileBytes>, kMaxPatternFiles> PatternBytes{};
  // Every image file read so far, in the order they were first read.
  std::vector<HeldFile> HeldFiles;
};

// The palette both SetPalet and RetPalet start with.
inline constexpr zrk::Palette kDefaultPalette = {{0x000, 0x00F, 0x0F0, 0x0FF, 0xF00, 0xF0F, 0xFF0, 0xFFF, 0x000, 0x00C,
                                                  0x0C0, 0x0CC, 0xC00, 0xC0C, 0xC0C, 0xCCC}};

// Gives every field of `set` its default.
void InitResourceSet(ResourceSet& set);

// The 310 bytes of the header, laid out as the resource file holds them.
std::array<std::uint8_t, kHeaderSize> WriteHeaderBytes(const ResourceHeader& header);

// Reads 310 header bytes back into a header record (the reserved bytes are ignored).
ResourceHeader ReadHeaderBytes(const std::uint8_t* bytes);

// The text of a PatternFile's name, up to its terminator.
std::string_view FileNameText(const PatternFile& file);

}  // namespace zrk
