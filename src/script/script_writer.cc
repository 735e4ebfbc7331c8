// Each key is written from the field it stores into, with the value that stores the field
// back; the keys that the compiler's phases overwrite (sizes, drawn positions) are left out.
#include "script/script_writer.h"

#include <algorithm>

#include "base/header_layout.h"

namespace zrk {

namespace {

constexpr std::uint16_t kFourthPlaneSegment = 0xE000;

// Bytes the script reader drops or stops at, so that no script value can hold them.
bool Writable(std::uint8_t c) {
  return c != 0x00 && c != '\t' && c != '\n' && c != '\r' && c != 0x1A && c != ' ' && c != ';';
}

// The lines of a "Message=" or "Desiner=" key: the field up to its last byte that differs
// from the default, cut before the first byte no script can write; when that cuts anything,
// a comment before it shows the stored text, such bytes as '?'.
void TextKey(std::vector<std::string>& lines, const std::string& key, const std::vector<std::uint8_t>& field,
             std::uint8_t fill) {
  std::size_t n = field.size();
  while (n > 0 && field[n - 1] == fill) --n;
  std::size_t m = 0;
  while (m < n && Writable(field[m])) ++m;
  const std::string value(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(m));
  if (m < n) {
    std::string stored(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(n));
    for (char& c : stored) {
      if (!Writable(static_cast<std::uint8_t>(c)) && c != ' ') c = '?';
    }
    lines.push_back("; " + key + " as stored, which no script can write = \"" + stored + "\"");
  }
  if (!value.empty()) lines.push_back(key + " = " + value);
}

std::string Hex3(std::uint16_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s = "0x";
  if (v > 0xFFF) s += kDigits[(v >> 12) & 15];
  for (int shift = 8; shift >= 0; shift -= 4) s += kDigits[(v >> shift) & 15];
  return s;
}

std::string PaletteValue(const Palette& p) {
  std::string s;
  for (std::size_t i = 0; i < p.Entry.size(); ++i) s += (i ? "," : "") + Hex3(p.Entry[i]);
  return s;
}

// The SetPalet the script gives so that the exchange of plane p rearranges it into `stored`:
// each moved colour goes back to its index with bit p set; the entry it came to is
// overwritten by the exchange, so it keeps the default palette's value.
Palette PaletteBeforeExchange(const Palette& stored, int p) {
  Palette before = stored;
  if (p < 0) return before;
  const int m = 1 << p;
  for (int i = 0; i < 8; ++i) {
    if ((i & m) == 0) continue;
    before.Entry[i] = stored.Entry[i - m + 8];
    before.Entry[i - m + 8] = kDefaultPalette.Entry[i - m + 8];
  }
  return before;
}

// A key as a script line names it: its text up to '=', then " = ", the rest of its text
// (the "FileName" of a pattern key) and the value.
std::string KeyLine(const std::string& prefix, const ScriptKey& key, const std::string& value) {
  const std::size_t eq = key.text.find('=');
  return prefix + std::string(key.text.substr(0, eq)) + " = " +
         (eq == std::string_view::npos ? "" : std::string(key.text.substr(eq + 1))) + value;
}

// The lines of a character's keys, in the key table's order: its patterns when it is in use;
// its position unless it was drawn; its size only beyond CharNo (the probe sizes a character
// in use); every other key only when its field differs from the default, with the value
// that stores the field back.
std::vector<std::string> CharacterLines(int j, const CharRecord& c, bool in_use, bool drawn,
                                        const std::array<int, 2>& use) {
  const CharRecord& d = FreshHeader().CharRecord[0];
  const std::string k = "Char" + std::to_string(j + 1);
  std::vector<std::string> lines;
  for (const ScriptKey& key : CharacterKeys()) {
    const RecordField* f = FindRecordField(key.field);
    const auto changed = [&] { return f->get(c, 0) != f->get(d, 0); };
    const auto value = [&] { return KeyLine(k, key, std::to_string(ScriptValueFor(key, f->get(c, 0)))); };
    switch (key.id) {
      case KeyId::kPattern1:
        if (in_use) lines.push_back(KeyLine(k, key, std::to_string(use[0] + 1)));
        break;
      case KeyId::kPattern2:
        if (in_use && use[1] != use[0]) lines.push_back(KeyLine(k, key, std::to_string(use[1] + 1)));
        break;
      case KeyId::kDispX:
      case KeyId::kDispY:
        // One beyond CharNo keeps whichever coordinate the script set.
        if (in_use ? !drawn : changed()) lines.push_back(value());
        break;
      case KeyId::kSizeX:
      case KeyId::kSizeY:
        if (!in_use && changed()) lines.push_back(value());
        break;
      case KeyId::kDispMinY:
      case KeyId::kDispMaxY:
      case KeyId::kPt1Time:
      case KeyId::kPt2Time:
      case KeyId::kPer255:
      case KeyId::kAnimeMode:
      case KeyId::kMove1MaskX:
      case KeyId::kMove1MaskY:
      case KeyId::kMove1AddX:
      case KeyId::kMove1AddY:
      case KeyId::kMove1TimeMask:
      case KeyId::kMove1TimeAdd:
      case KeyId::kMove2MaskX:
      case KeyId::kMove2MaskY:
      case KeyId::kMove2AddX:
      case KeyId::kMove2AddY:
      case KeyId::kMove2TimeMask:
      case KeyId::kMove2TimeAdd:
        if (changed()) lines.push_back(value());
        break;
      case KeyId::kCharNo:
      case KeyId::kMessage:
      case KeyId::kDesiner:
      case KeyId::kTime:
      case KeyId::kSetPalet:
      case KeyId::kRetPalet:
      case KeyId::kXChangePlane:
      case KeyId::kFileName:
        break;  // global keys
    }
  }
  return lines;
}

}  // namespace

int NearestExchangedPlane(const PlaneTable& table) {
  int best = -1;
  int best_matches = -1;
  for (int p = -1; p < 3; ++p) {
    PlaneTable want = FreshHeader().PlaneTable;
    if (p >= 0) {
      want.PlaneSegment[p] = kFourthPlaneSegment;
      want.PlaneOffset[p] = 0;
    }
    int matches = 0;
    for (int i = 0; i < 3; ++i) {
      matches += (want.PlaneSegment[i] == table.PlaneSegment[i]) + (want.PlaneOffset[i] == table.PlaneOffset[i]);
    }
    if (matches > best_matches) {
      best = p;
      best_matches = matches;
    }
  }
  return best;
}

std::vector<std::string> ScriptLines(const ResourceHeader& h, const ScriptPlan& plan) {
  const ResourceHeader& def = FreshHeader();
  const int plane = NearestExchangedPlane(h.PlaneTable);
  std::vector<std::string> lines;

  // The global keys in the key table's order; each is written from the header, as the
  // reader would store it back.
  for (const ScriptKey& key : GlobalKeys()) {
    const std::string name(key.text.substr(0, key.text.find('=')));
    switch (key.id) {
      case KeyId::kCharNo:
        // A count outside 1..4 is written as the nearest the script accepts.
        lines.push_back(name + " = " + std::to_string(ScriptValueFor(key, h.CharNo)));
        break;
      case KeyId::kMessage:
      case KeyId::kDesiner: {
        const HeaderField& f = *FindHeaderField(key.field);
        std::vector<std::uint8_t> text(f.count);
        for (int i = 0; i < f.count; ++i) text[i] = static_cast<std::uint8_t>(f.get(h, i));
        TextKey(lines, name, text, static_cast<std::uint8_t>(f.value));
        break;
      }
      case KeyId::kTime:
        if (h.Time != def.Time) lines.push_back(name + " = " + std::to_string(ScriptValueFor(key, h.Time)));
        break;
      case KeyId::kSetPalet: {
        const Palette set_palet = PaletteBeforeExchange(h.SetPalet, plane);
        if (set_palet.Entry != kDefaultPalette.Entry) lines.push_back(name + " = " + PaletteValue(set_palet));
        break;
      }
      case KeyId::kRetPalet:
        if (h.RetPalet.Entry != kDefaultPalette.Entry) lines.push_back(name + " = " + PaletteValue(h.RetPalet));
        break;
      case KeyId::kXChangePlane:
        if (plane >= 0) lines.push_back(name + " = " + "BRG"[plane]);
        break;
      case KeyId::kFileName:
        if (!plan.file_names.empty()) lines.emplace_back();
        for (std::size_t f = 0; f < plan.file_names.size(); ++f) {
          lines.push_back(name + std::to_string(f + 1) + " = " + plan.file_names[f]);
        }
        break;
      case KeyId::kPattern1:
      case KeyId::kPattern2:
      case KeyId::kDispX:
      case KeyId::kDispY:
      case KeyId::kSizeX:
      case KeyId::kSizeY:
      case KeyId::kDispMinY:
      case KeyId::kDispMaxY:
      case KeyId::kPt1Time:
      case KeyId::kPt2Time:
      case KeyId::kPer255:
      case KeyId::kAnimeMode:
      case KeyId::kMove1MaskX:
      case KeyId::kMove1MaskY:
      case KeyId::kMove1AddX:
      case KeyId::kMove1AddY:
      case KeyId::kMove1TimeMask:
      case KeyId::kMove1TimeAdd:
      case KeyId::kMove2MaskX:
      case KeyId::kMove2MaskY:
      case KeyId::kMove2AddX:
      case KeyId::kMove2AddY:
      case KeyId::kMove2TimeMask:
      case KeyId::kMove2TimeAdd:
        break;  // character keys
    }
  }

  const int used = std::min<int>(h.CharNo, kMaxChars);
  for (int j = 0; j < kMaxChars; ++j) {
    const CharRecord& c = h.CharRecord[j];
    const bool in_use = j < used;
    const bool drawn = (plan.drawn >> j) & 1;
    const std::string k = "Char" + std::to_string(j + 1);
    const std::vector<std::string> keys = CharacterLines(j, c, in_use, drawn, plan.uses[j]);
    if (in_use) {
      lines.emplace_back();
      lines.push_back("; " + k + ": " + std::to_string(c.SizeX) + " x " + std::to_string(c.SizeY) +
                      (drawn ? ", position drawn at random" : ""));
    } else if (!keys.empty()) {
      lines.emplace_back();
      lines.push_back("; " + k + ": not shown (beyond CharNo), kept as stored");
    }
    lines.insert(lines.end(), keys.begin(), keys.end());
  }
  return lines;
}

}  // namespace zrk
