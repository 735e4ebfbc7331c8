// One script line as one assignment: keys are compared at fixed positions without regard
// to ASCII case, and values are read from fixed positions.
#include "script/script_keywords.h"

#include <algorithm>
#include <cstring>
#include <string>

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

// Whether `key` stands at `pos`, compared over exactly its length.
bool KeyAt(std::string_view line, std::size_t pos, std::string_view key) {
  if (pos > line.size() || line.size() - pos < key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (Lower(static_cast<unsigned char>(line[pos + i])) != Lower(static_cast<unsigned char>(key[i]))) return false;
  }
  return true;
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

enum class CharField {
  kSizeX, kSizeY, kDispMinY, kDispMaxY, kDispX, kDispY, kAnimeMode, kPt1Time, kPt2Time, kPer255,
  kPattern1, kPattern2,
};

struct CharKey {
  std::string_view key;
  CharField field;
};

constexpr CharKey kCharKeys[] = {
    {"SizeX=", CharField::kSizeX},
    {"SizeY=", CharField::kSizeY},
    {"DispMinY=", CharField::kDispMinY},
    {"DispMaxY=", CharField::kDispMaxY},
    {"DispX=", CharField::kDispX},
    {"DispY=", CharField::kDispY},
    {"AnimeMode=", CharField::kAnimeMode},
    {"Pt1Time=", CharField::kPt1Time},
    {"Pt2Time=", CharField::kPt2Time},
    {"Per255=", CharField::kPer255},
    {"Pattern1=FileName", CharField::kPattern1},
    {"Pattern2=FileName", CharField::kPattern2},
};

std::int16_t ApplyCharKey(CharField field, std::int16_t v, CharRecord& c, PatternPair& p) {
  switch (field) {
    case CharField::kSizeX:
    case CharField::kSizeY:
      if (LowByte(v) == 0) return kBadValue;
      (field == CharField::kSizeX ? c.SizeX : c.SizeY) = LowByte(v);
      return kApplied;
    case CharField::kDispMinY:
    case CharField::kDispMaxY:
      if (v < 0 || v > 400) return kBadValue;
      (field == CharField::kDispMinY ? c.DispMinY : c.DispMaxY) = v;
      return kApplied;
    case CharField::kDispX:
      if (v < 0 || v > 640) return kBadValue;
      c.DispX = v;
      return kApplied;
    case CharField::kDispY:
      if (v < 0) return kBadValue;
      c.DispY = v;
      return kApplied;
    case CharField::kAnimeMode:
      c.AnimeMode = LowByte(v);
      return kApplied;
    case CharField::kPt1Time:
      c.Pt1Time = LowByte(v);
      c.PatternTimer = LowByte(v);
      return kApplied;
    case CharField::kPt2Time:
      c.Pt2Time = LowByte(v);
      return kApplied;
    case CharField::kPer255:
      if (v < 0) return kBadValue;
      c.Per255 = v > 255 ? 255 : LowByte(v);
      return kApplied;
    case CharField::kPattern1:
    case CharField::kPattern2:
      if (v < 1 || v > kMaxPatternFiles) return kBadValue;
      (field == CharField::kPattern1 ? p.Pattern1 : p.Pattern2) = static_cast<std::int16_t>(v - 1);
      return kApplied;
  }
  return kSyntaxError;
}

struct MotionKey {
  std::string_view key;
  int field;  // index into the motion set's six bytes, in table order
};

constexpr MotionKey kMotionKeys[] = {
    {"MaskX=", 0}, {"MaskY=", 1}, {"AddX=", 2}, {"AddY=", 3}, {"TimeMask=", 4}, {"TimeAdd=", 5},
};

std::int16_t ApplyMotionKey(int field, std::int16_t v, int set_no, CharRecord& c) {
  if (field == 5 && v < 1) return kBadValue;
  const std::uint8_t b = LowByte(v);
  const bool first = set_no == 1;
  switch (field) {
    case 0: (first ? c.Move1MaskX : c.Move2MaskX) = b; break;
    case 1: (first ? c.Move1MaskY : c.Move2MaskY) = b; break;
    case 2: (first ? c.Move1AddX : c.Move2AddX) = static_cast<std::int8_t>(b); break;
    case 3: (first ? c.Move1AddY : c.Move2AddY) = static_cast<std::int8_t>(b); break;
    case 4: (first ? c.Move1TimeMask : c.Move2TimeMask) = b; break;
    default: (first ? c.Move1TimeAdd : c.Move2TimeAdd) = b; break;
  }
  return kApplied;
}

std::int16_t ApplyCharLine(ResourceSet& set, std::string_view line) {
  if (KeyAt(line, 4, "No=")) {
    std::int16_t v = ReadNumber16(line, 7);
    if (v < 1 || v > kMaxChars) return kBadValue;
    set.Header.CharNo = LowByte(v);
    set.Header.CharNoCopy = LowByte(v);
    return kApplied;
  }
  const int n = ReadNumber16(line, 4);
  if (n - 1 < 0 || n - 1 > kMaxChars - 1) return kBadValue;
  CharRecord& c = set.Header.CharRecord[n - 1];
  PatternPair& p = set.PatternPair[n - 1];
  for (int set_no = 1; set_no <= 2; ++set_no) {
    if (!KeyAt(line, 5, set_no == 1 ? "Move1" : "Move2")) continue;
    for (const MotionKey& k : kMotionKeys) {
      if (KeyAt(line, 10, k.key)) return ApplyMotionKey(k.field, ReadNumber16(line, 10 + k.key.size()), set_no, c);
    }
    return kSyntaxError;
  }
  for (const CharKey& k : kCharKeys) {
    if (KeyAt(line, 5, k.key)) return ApplyCharKey(k.field, ReadNumber16(line, 5 + k.key.size()), c, p);
  }
  // No global key begins with "Char", so the global table cannot match either.
  return kSyntaxError;
}

void CopyText(std::string_view value, std::uint8_t* field, std::size_t field_size) {
  std::size_t m = std::min(value.size(), field_size);
  std::memcpy(field, value.data(), m);
}

// The outcome of scanning a palette value.
struct PaletteScan {
  bool no_input = false;
  int count = 0;
};

PaletteScan ScanPalette(std::string_view line, std::size_t pos, Palette& target) {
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
    target.Entry[i] = static_cast<std::uint16_t>(value & 0xFFFFu);
    scan.count = i + 1;
  }
  return scan;
}

std::int16_t ApplyPalette(ResourceSet& set, std::string_view line, bool set_palet, FileSystem& fs,
                          Console& console) {
  constexpr std::size_t kValue = 9;
  Palette& target = set_palet ? set.Header.SetPalet : set.Header.RetPalet;
  PaletteScan scan = ScanPalette(line, kValue, target);
  if (!scan.no_input && scan.count == 16) return kApplied;
  if (set_palet && !scan.no_input && scan.count == 0) {
    std::string name(line.substr(kValue));
    return LoadMagPalette(set, name, fs, console) == 0 ? kApplied : kSyntaxError;
  }
  console.Out(msg::PaletteCount());
  return kSyntaxError;
}

std::int16_t ApplyGlobalLine(ResourceSet& set, std::string_view line, FileSystem& fs, Console& console) {
  if (KeyAt(line, 0, "FileName")) {
    std::int16_t k = ReadNumber16(line, 8);
    if (k < 1 || k > kMaxPatternFiles) return kBadValue;
    PatternFile& file = set.PatternFile[k - 1];
    // The name always starts at position 10; a line too short for that names nothing.
    std::string_view name = line.size() > 10 ? line.substr(10) : std::string_view();
    name = name.substr(0, std::min<std::size_t>(name.size(), 31));
    std::fill(file.FileName.begin(), file.FileName.begin() + 31, '\0');
    std::copy(name.begin(), name.end(), file.FileName.begin());
    return kApplied;
  }
  if (KeyAt(line, 0, "Message=")) {
    CopyText(line.substr(8), set.Header.Message.data(), set.Header.Message.size());
    return kApplied;
  }
  if (KeyAt(line, 0, "Desiner=")) {
    CopyText(line.substr(8), set.Header.Desiner.data(), set.Header.Desiner.size());
    return kApplied;
  }
  if (KeyAt(line, 0, "SetPalet=")) return ApplyPalette(set, line, true, fs, console);
  if (KeyAt(line, 0, "RetPalet=")) return ApplyPalette(set, line, false, fs, console);
  if (KeyAt(line, 0, "XChangePlane=")) {
    switch (At(line, 13)) {
      case 'B': case 'b': set.XChangePlane = 0; return kApplied;
      case 'R': case 'r': set.XChangePlane = 1; return kApplied;
      case 'G': case 'g': set.XChangePlane = 2; return kApplied;
      default: return kSyntaxError;
    }
  }
  if (KeyAt(line, 0, "Time=")) {
    const std::int32_t v = static_cast<std::int32_t>(ReadDecimal(line, 5));
    if (v < 1 || v > 65535) return kBadValue;
    set.Header.Time = static_cast<std::uint16_t>(v);
    set.Header.TimeCopy = static_cast<std::uint16_t>(v);
    return kApplied;
  }
  return kSyntaxError;
}

}  // namespace

std::int16_t ApplyScriptLine(ResourceSet& set, std::string_view line, FileSystem& fs, Console& console) {
  if (KeyAt(line, 0, "Char")) return ApplyCharLine(set, line);
  return ApplyGlobalLine(set, line, fs, console);
}

}  // namespace zrk
