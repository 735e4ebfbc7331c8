// One script line as one assignment: the keys of the key table (base/header_layout) are
// compared at fixed positions without regard to ASCII case, and values are read from fixed
// positions.
#include "script/script_keywords.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/header_layout.h"
#include "base/messages.h"
#include "image/mag_header.h"

namespace zrk {

namespace {

constexpr std::int16_t kApplied = 0;
constexpr std::int16_t kSyntaxError = -1;
constexpr std::int16_t kBadValue = -2;

unsigned char Lower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

int At(std::string_view line, std::size_t pos) {
  return pos < line.size() ? static_cast<unsigned char>(line[pos]) : -1;
}

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int HexValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A decimal number at `pos`: blanks, an optional sign, digits accumulated modulo 2^32.
std::uint32_t ReadDecimal(std::string_view line, std::size_t pos) {
  while (IsSpace(At(line, pos))) ++pos;
  bool negative = false;
  if (At(line, pos) == '+' || At(line, pos) == '-') negative = At(line, pos++) == '-';
  std::uint32_t value = 0;
  for (int c = At(line, pos); c >= '0' && c <= '9'; c = At(line, ++pos)) {
    value = value * 10u + static_cast<std::uint32_t>(c - '0');
  }
  return negative ? 0u - value : value;
}

// The decimal number at `pos` narrowed to its low 16 bits, as a signed value.
std::int16_t ReadNumber16(std::string_view line, std::size_t pos) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(ReadDecimal(line, pos) & 0xFFFFu));
}

std::uint8_t LowByte(std::int16_t v) { return static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) & 0xFF); }

// The outcome of scanning a palette value.
struct PaletteScan {
  bool no_input = false;
  int count = 0;
};

PaletteScan ScanPalette(std::string_view line, std::size_t pos, const HeaderField& palette, ResourceHeader& h) {
  PaletteScan scan;
  for (int i = 0; i < 16; ++i) {
    if (i > 0) {
      if (At(line, pos) != ',') break;
      ++pos;
    }
    while (IsSpace(At(line, pos))) ++pos;
    bool negative = false;
    if (At(line, pos) == '+' || At(line, pos) == '-') negative = At(line, pos++) == '-';
    if (i == 0 && At(line, pos) < 0) {
      scan.no_input = true;
      break;
    }
    // A 0x prefix counts only when a hexadecimal digit follows it; "0" alone is a number.
    if (At(line, pos) == '0' && (At(line, pos + 1) == 'x' || At(line, pos + 1) == 'X') &&
        HexValue(At(line, pos + 2)) >= 0) {
      pos += 2;
    }
    if (HexValue(At(line, pos)) < 0) break;
    std::uint32_t value = 0;
    for (int d = HexValue(At(line, pos)); d >= 0; d = HexValue(At(line, ++pos))) {
      value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    if (negative) value = 0u - value;
    palette.set(h, i, static_cast<std::int32_t>(value & 0xFFFFu));
    scan.count = i + 1;
  }
  return scan;
}

std::int16_t ApplyPalette(ResourceSet& set, std::string_view line, const ScriptKey& key, const HeaderField& palette,
                          FileSystem& fs, Console& console) {
  const std::size_t value = key.text.size();
  PaletteScan scan = ScanPalette(line, value, palette, set.Header);
  if (!scan.no_input && scan.count == 16) return kApplied;
  if (key.rule == KeyRule::kPaletteOrMag && !scan.no_input && scan.count == 0) {
    std::string name(line.substr(value));
    return LoadMagPalette(set, name, fs, console) == 0 ? kApplied : kSyntaxError;
  }
  console.Out(msg::PaletteCount());
  return kSyntaxError;
}

// Stores `v` into the key's field and its copy, in the global header part or in record `c`.
void Store(const ScriptKey& key, std::int32_t v, ResourceHeader& h, CharRecord* c) {
  for (int i : {key.field_index, key.copy_index}) {
    if (i < 0) continue;
    if (c) {
      RecordFields()[static_cast<std::size_t>(i)].set(*c, 0, v);
    } else {
      HeaderFields()[static_cast<std::size_t>(i)].set(h, 0, v);
    }
  }
}

// Applies the value of `key`, which stands at the key's position in `line`; `n` is the
// character (0-based) for a character key.
std::int16_t ApplyKey(ResourceSet& set, const ScriptKey& key, std::string_view line, int n, FileSystem& fs,
                      Console& console) {
  const std::size_t at = KeyPosition(key.family) + key.text.size();
  CharRecord* record = key.family == KeyFamily::kCharacter ? &set.Header.CharRecord[n] : nullptr;
  switch (key.rule) {
    case KeyRule::kNumber: {
      const std::int16_t v = ReadNumber16(line, at);
      if (v < key.low || v > key.high) return kBadValue;
      Store(key, v, set.Header, record);
      return kApplied;
    }
    case KeyRule::kWideNumber: {
      const auto v = static_cast<std::int32_t>(ReadDecimal(line, at));
      if (v < key.low || v > key.high) return kBadValue;
      Store(key, v, set.Header, record);
      return kApplied;
    }
    case KeyRule::kNonZeroByte: {
      const std::int16_t v = ReadNumber16(line, at);
      if (LowByte(v) == 0) return kBadValue;
      Store(key, v, set.Header, record);
      return kApplied;
    }
    case KeyRule::kCapped: {
      const std::int16_t v = ReadNumber16(line, at);
      if (v < key.low) return kBadValue;
      Store(key, std::min<std::int32_t>(v, key.high), set.Header, record);
      return kApplied;
    }
    case KeyRule::kText: {
      // Only as many bytes as the value has are replaced; no terminator is written.
      const HeaderField& field = HeaderFields()[static_cast<std::size_t>(key.field_index)];
      const std::string_view value = line.substr(at);
      const std::size_t m = std::min<std::size_t>(value.size(), field.count);
      for (std::size_t i = 0; i < m; ++i) field.set(set.Header, static_cast<int>(i), static_cast<unsigned char>(value[i]));
      return kApplied;
    }
    case KeyRule::kPalette:
    case KeyRule::kPaletteOrMag:
      return ApplyPalette(set, line, key, HeaderFields()[static_cast<std::size_t>(key.field_index)], fs, console);
    case KeyRule::kPlane:
      switch (At(line, at)) {
        case 'B': case 'b': set.XChangePlane = 0; return kApplied;
        case 'R': case 'r': set.XChangePlane = 1; return kApplied;
        case 'G': case 'g': set.XChangePlane = 2; return kApplied;
        default: return kSyntaxError;
      }
    case KeyRule::kFileName: {
      std::int16_t k = ReadNumber16(line, at);
      if (k < key.low || k > key.high) return kBadValue;
      PatternFile& file = set.PatternFile[k - 1];
      // The name always starts at position 10; a line too short for that names nothing.
      std::string_view name = line.size() > 10 ? line.substr(10) : std::string_view();
      name = name.substr(0, std::min<std::size_t>(name.size(), 31));
      std::fill(file.FileName.begin(), file.FileName.begin() + 31, '\0');
      std::copy(name.begin(), name.end(), file.FileName.begin());
      return kApplied;
    }
    case KeyRule::kPatternFile: {
      const std::int16_t v = ReadNumber16(line, at);
      if (v < key.low || v > key.high) return kBadValue;
      PatternPair& p = set.PatternPair[n];
      (key.id == KeyId::kPattern1 ? p.Pattern1 : p.Pattern2) = static_cast<std::int16_t>(v - 1);
      return kApplied;
    }
  }
  return kSyntaxError;
}

}  // namespace

bool KeyAt(std::string_view line, std::size_t pos, std::string_view key) {
  if (pos > line.size() || line.size() - pos < key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (Lower(static_cast<unsigned char>(line[pos + i])) != Lower(static_cast<unsigned char>(key[i]))) return false;
  }
  return true;
}

LineKey FindLineKey(std::string_view line) {
  if (KeyAt(line, 0, "Char")) {
    // Of the global keys only "CharNo=" begins with "Char"; it is tried before the digits
    // after "Char" are read as a character number.
    const ScriptKey& count = KeyOf(KeyId::kCharNo);
    if (KeyAt(line, 0, count.text)) return {&count, 0, false};
    const int n = ReadNumber16(line, 4);
    if (n - 1 < 0 || n - 1 > kMaxChars - 1) return {nullptr, n, true};
    for (const ScriptKey& key : CharacterKeys()) {
      if (KeyAt(line, KeyPosition(KeyFamily::kCharacter), key.text)) return {&key, n, false};
    }
    return {nullptr, n, false};
  }
  for (const ScriptKey& key : GlobalKeys()) {
    if (KeyAt(line, 0, key.text)) return {&key, 0, false};
  }
  return {};
}

std::int16_t ApplyScriptLine(ResourceSet& set, std::string_view line, FileSystem& fs, Console& console) {
  const LineKey found = FindLineKey(line);
  if (found.bad_char_no) return kBadValue;
  if (!found.key) return kSyntaxError;
  return ApplyKey(set, *found.key, line, std::max(found.char_no - 1, 0), fs, console);
}

}  // namespace zrk
