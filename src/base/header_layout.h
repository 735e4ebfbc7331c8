// The resource header described once, as data: every field of the 310 header bytes and of
// the 41-byte character record (offset, size, kind, default, whether the compiler computes
// it), and every script key with the field it stores into. The defaults, the header's
// writer and reader, the script keys, zrktool and the documents all read these tables.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/resource_set.h"

namespace zrk {

// How a field's bytes read: a number, text bytes, or a number best shown in hexadecimal.
enum class FieldKind : std::uint8_t { kUnsigned, kSigned, kText, kHex };

// One field of a record (the global header part or a character record): `count` elements of
// `size` bytes each (1 or 2, little-endian), back to back from `offset`.
template <typename Record>
struct FieldOf {
  std::string_view name;
  std::uint16_t offset;
  std::uint8_t size;
  std::uint8_t count;
  FieldKind kind;
  // The default of element i: each[i] when given; else text[i] while i is inside `text`,
  // and `value` for the rest.
  std::int32_t value;
  std::string_view text;
  std::span<const std::uint16_t> each;
  // Written by the compiler's own phases (probe, placement, seeding, layout), not only by a key.
  bool computed;
  // Names of the elements (one letter each) instead of their numbers, as "PlaneSegment[B]".
  std::string_view element_letters;
  // What the field means, one line for the format reference; '%' stands for the element's name.
  std::string_view meaning;
  // The value of element i as the record holds it (signed fields negative); nullptr for
  // reserved bytes, which the record does not hold and which are always 0.
  std::int32_t (*get)(const Record&, int);
  // Stores the low bits of `v` into element i.
  void (*set)(Record&, int, std::int32_t);
  // Writes every element as the file holds it, from `p` (the field's first byte) on; and
  // reads them back. nullptr for reserved bytes.
  void (*put)(const Record&, std::uint8_t* p);
  void (*take)(Record&, const std::uint8_t* p);

  constexpr std::size_t bytes() const { return std::size_t{size} * count; }
  constexpr bool reserved() const { return get == nullptr; }
  constexpr std::int32_t Default(int i) const {
    if (!each.empty()) return each[static_cast<std::size_t>(i)];
    if (static_cast<std::size_t>(i) < text.size()) return static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    return value;
  }
};

using HeaderField = FieldOf<ResourceHeader>;
using RecordField = FieldOf<CharRecord>;

// The fields of header bytes 0 to kCharRecordOffset - 1, in file order; the four character
// records follow them.
std::span<const HeaderField> HeaderFields();
// The fields of a character record, in file order, reserved bytes included.
std::span<const RecordField> RecordFields();

// The record fields that place a pattern block, counted from the start of the pattern area:
// pattern 1's, pattern 2's and the block shown first, in that order.
std::span<const RecordField* const> BlockOffsetFields();

// A header with every field at its default, character records included.
const ResourceHeader& FreshHeader();

// The field of that name, or nullptr.
const HeaderField* FindHeaderField(std::string_view name);
const RecordField* FindRecordField(std::string_view name);

// A field's value as its bytes at `p` read (signed fields sign-extended, others unsigned).
template <typename Record>
std::int32_t ValueAt(const FieldOf<Record>& field, const std::uint8_t* p) {
  const std::uint32_t raw = field.size == 1 ? p[0] : static_cast<std::uint32_t>(p[0] | (p[1] << 8));
  if (field.kind != FieldKind::kSigned) return static_cast<std::int32_t>(raw);
  return field.size == 1 ? static_cast<std::int8_t>(raw) : static_cast<std::int16_t>(raw);
}

// The name of element i: the field's name, then "[i]" (or "[letter]") when it has several.
template <typename Record>
std::string ElementName(const FieldOf<Record>& field, int i) {
  std::string name(field.name);
  if (field.count == 1 || field.kind == FieldKind::kText) return name;
  if (!field.element_letters.empty()) return name + "[" + field.element_letters[static_cast<std::size_t>(i)] + "]";
  return name + "[" + std::to_string(i) + "]";
}

// ---------------------------------------------------------------------------------------------
// Script keys.

// Where a key stands: a global key at position 0; a character key at position 5, after "Char"
// and the character number.
enum class KeyFamily : std::uint8_t { kGlobal, kCharacter };

// Every key the script knows, in the order of the key table.
enum class KeyId : std::uint8_t {
  kCharNo, kMessage, kDesiner, kTime, kSetPalet, kRetPalet, kXChangePlane, kFileName,
  kPattern1, kPattern2, kDispX, kDispY, kSizeX, kSizeY, kDispMinY, kDispMaxY,
  kPt1Time, kPt2Time, kPer255, kAnimeMode,
  kMove1MaskX, kMove1MaskY, kMove1AddX, kMove1AddY, kMove1TimeMask, kMove1TimeAdd,
  kMove2MaskX, kMove2MaskY, kMove2AddX, kMove2AddY, kMove2TimeMask, kMove2TimeAdd,
};

// What a key accepts and how its value is stored.
enum class KeyRule : std::uint8_t {
  kNumber,       // a decimal number cut to 16 bits, low..high on the signed value (else a bad value)
  kWideNumber,   // a decimal number tested on all 32 bits, low..high
  kNonZeroByte,  // a number whose low byte is not 0
  kCapped,       // a number from low; above high it is stored as high
  kText,         // text copied over the field's first bytes
  kPalette,      // sixteen hexadecimal numbers
  kPaletteOrMag, // sixteen hexadecimal numbers, or the name of a MAG file whose palette is taken
  kPlane,        // one plane letter B, R or G
  kFileName,     // file number low..high at position 8, the name from position 10
  kPatternFile,  // "FileName" is part of the key; the number after it, low..high, names a file
};

struct ScriptKey {
  KeyId id;
  std::string_view text;  // compared at the family's position, without regard to ASCII case
  KeyFamily family;
  KeyRule rule;
  std::int32_t low;
  std::int32_t high;
  std::string_view field;  // the header or record field it stores into ("" for none)
  std::string_view copy;   // a second field that receives the same value ("" for none)
  std::string_view meaning;  // one line for the manual page
  std::string_view meaning_ja;  // the same in Japanese, for the Japanese guide and manual page
  // The places of `field` and `copy` in the family's field table (-1 for none), filled in
  // from the names when the table is built.
  std::int8_t field_index = -1;
  std::int8_t copy_index = -1;
};

// Every key, in the order the reader compares them (no key begins another of its family, so
// the order decides nothing) and the order the script writer writes them.
std::span<const ScriptKey> ScriptKeys();

// The global keys and the character keys: the two parts of ScriptKeys(), in its order.
std::span<const ScriptKey> GlobalKeys();
std::span<const ScriptKey> CharacterKeys();

// The key of that id.
const ScriptKey& KeyOf(KeyId id);

// The position a key of this family is compared at.
constexpr std::size_t KeyPosition(KeyFamily family) { return family == KeyFamily::kGlobal ? 0 : 5; }

// For a numeric key: the value a script gives so that the key stores `stored` into its field
// (a byte field keeps only the low 8 bits); the accepted value nearest to it when none does.
std::int32_t ScriptValueFor(const ScriptKey& key, std::int32_t stored);

// The key that sets a field, when one does (its first field or its copy).
const ScriptKey* KeyForField(std::string_view field);

}  // namespace zrk
