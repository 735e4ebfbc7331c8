// The keys and values of the script check: unknown keys and the key they are nearest to, keys
// in another case or given twice, refused values, and values the compile reads or stores
// otherwise than they are written.
#include <algorithm>
#include <string>
#include <vector>

#include "base/header_layout.h"
#include "base/messages.h"
#include "zrktool/commands/script_check_parts.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool::check {

namespace {

// A value of a CharnPatternm key, for a fix.
constexpr char kPatternFileExample[] = "FileName1";

unsigned char Lower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// The optimal string alignment distance (edits, and swaps of two neighbours), without regard
// to ASCII case.
std::size_t Distance(std::string_view a, std::string_view b) {
  const std::size_t w = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * w);
  auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * w + j]; };
  for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
  for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
  auto same = [&](std::size_t i, std::size_t j) {
    return Lower(static_cast<unsigned char>(a[i])) == Lower(static_cast<unsigned char>(b[j]));
  };
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      at(i, j) =
          std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (same(i - 1, j - 1) ? 0 : 1)});
      if (i > 1 && j > 1 && same(i - 1, j - 2) && same(i - 2, j - 1))
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
    }
  }
  return at(a.size(), b.size());
}

// The known key of `family` nearest to `written` (the text before '='), when one is near enough.
const ScriptKey* Nearest(std::string_view written, KeyFamily family) {
  const ScriptKey* best = nullptr;
  std::size_t best_distance = 0;
  for (const ScriptKey& k : ScriptKeys()) {
    if (k.family != family) continue;
    const std::size_t d = Distance(written, KeyName(k));
    const std::size_t allowed = std::max<std::size_t>(1, std::min<std::size_t>(3, KeyName(k).size() / 3));
    if (d <= allowed && (!best || d < best_distance)) {
      best = &k;
      best_distance = d;
    }
  }
  return best;
}

// A number as written: its sign, its digits and what follows them.
struct WrittenNumber {
  bool negative = false;
  std::string digits;
  std::string rest;
  long long value = 0;  // the number itself, held at +-10^15 when larger
};

WrittenNumber ReadWritten(std::string_view v) {
  WrittenNumber w;
  std::size_t i = 0;
  if (i < v.size() && (v[i] == '+' || v[i] == '-')) w.negative = v[i++] == '-';
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
    w.digits += v[i];
    w.value = std::min(w.value * 10 + (v[i] - '0'), 1'000'000'000'000'000LL);
  }
  w.rest = std::string(v.substr(i));
  if (w.negative) w.value = -w.value;
  return w;
}

// The number `v` as ASCII digits when it is written in full-width digits (0x82 0x4F to 0x58)
// or with letters that look like digits after the digits ("3OO"); "" when it is not.
std::string AsciiDigits(const WrittenNumber& w) {
  std::string out = w.digits;
  const std::string& r = w.rest;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const auto c = static_cast<unsigned char>(r[i]);
    if (c == 0x82 && i + 1 < r.size() && static_cast<unsigned char>(r[i + 1]) >= 0x4F &&
        static_cast<unsigned char>(r[i + 1]) <= 0x58) {
      out += static_cast<char>('0' + static_cast<unsigned char>(r[++i]) - 0x4F);
    } else if (!w.digits.empty() && (c == 'O' || c == 'o')) {
      out += '0';
    } else if (!w.digits.empty() && (c == 'l' || c == 'I')) {
      out += '1';
    } else {
      return "";
    }
  }
  return (w.negative ? "-" : "") + out;
}

std::int32_t StoredValue(const ScriptKey& key, const ResourceSet& set, int char_no) {
  if (key.family == KeyFamily::kCharacter) {
    return RecordFields()[static_cast<std::size_t>(key.field_index)].get(set.Header.CharRecord[char_no - 1],
                                                                         0);
  }
  return HeaderFields()[static_cast<std::size_t>(key.field_index)].get(set.Header, 0);
}

int FieldBytes(const ScriptKey& key) {
  return key.family == KeyFamily::kCharacter ? RecordFields()[static_cast<std::size_t>(key.field_index)].size
                                             : HeaderFields()[static_cast<std::size_t>(key.field_index)].size;
}

bool NumberKey(KeyRule r) {
  return r == KeyRule::kNumber || r == KeyRule::kWideNumber || r == KeyRule::kNonZeroByte ||
         r == KeyRule::kCapped;
}

// The name of a character key for person: "Char2DispX".
std::string Named(const ScriptKey& key, int char_no) {
  return (key.family == KeyFamily::kCharacter ? "Char" + std::to_string(char_no) : std::string()) +
         std::string(KeyName(key));
}

// The number the compile reads as it was written, before the 16 bits (32 for Time) are taken.
bool Narrowed(const ScriptKey& key, const WrittenNumber& w) {
  if (key.rule == KeyRule::kWideNumber) return w.value < -2147483648LL || w.value > 4294967295LL;
  return w.value < -32768 || w.value > 32767;
}

}  // namespace

void ExplainUnknownKey(Context& c, const KeptLine& l, const std::string& zrkmake, bool own) {
  std::string_view text(l.text);
  const bool character = KeyAt(text, 0, "Char");
  const LineKey k = FindLineKey(text);
  std::string_view all = text.substr(0, text.find('='));
  if (k.bad_char_no) {
    // "CharNum=1": no character number, but a global key near the whole name.
    if (const ScriptKey* near = Nearest(all, KeyFamily::kGlobal)) {
      c.Add(&l, Context::Column(l, 0), Context::Column(l, all.size() - 1) + 1, Severity::kError,
            "unknown-key", msg::CheckUnknownKeyNear(all, KeyName(*near)), zrkmake,
            msg::CheckFixWrite(KeyName(*near)), own);
      return;
    }
    c.AddLine(&l, Severity::kError, "char-number", msg::CheckCharNumber(kMaxChars), zrkmake,
              msg::kCheckFixCharNumber, own);
    return;
  }
  const std::size_t from = character ? KeyPosition(KeyFamily::kCharacter) : 0;
  std::string_view written = text.substr(std::min(from, text.size()));
  written = written.substr(0, written.find('='));
  std::string_view shown = text.substr(0, from + written.size());
  // A file number belongs to FileName, not to the key's spelling.
  std::string_view bare = written;
  while (!character && !bare.empty() && bare.back() >= '0' && bare.back() <= '9') bare.remove_suffix(1);
  const ScriptKey* near = Nearest(bare, character ? KeyFamily::kCharacter : KeyFamily::kGlobal);
  const int end = Context::Column(l, std::max<std::size_t>(shown.size(), 1) - 1) + 1;
  if (near && near->rule == KeyRule::kPatternFile && Distance(bare, KeyName(*near)) == 0) {
    // The key is right, but its value does not begin with the "FileName" the key's text holds.
    const std::string named = std::string(text.substr(0, from)) + std::string(KeyName(*near));
    c.Add(&l, Context::Column(l, shown.size() + 1), l.length + 1, Severity::kError, "bad-value",
          msg::CheckBadValue(named, msg::CheckPatternFileForm(near->high)), zrkmake,
          msg::CheckFixAssign(named, kPatternFileExample), own);
    return;
  }
  std::string message = msg::CheckUnknownKey(shown);
  std::string fix = msg::kCheckFixListedKey;
  if (near) {
    std::string suggestion = std::string(character ? text.substr(0, from) : "") + std::string(KeyName(*near));
    if (near->id == KeyId::kFileName) suggestion += std::string(written.substr(bare.size()));
    message = msg::CheckUnknownKeyNear(shown, suggestion);
    // Desiner and SetPalet look like typing mistakes and are not: say so.
    const bool own_spelling =
        near->id == KeyId::kDesiner || near->id == KeyId::kSetPalet || near->id == KeyId::kRetPalet;
    fix = own_spelling ? msg::CheckFixWriteOwnSpelling(suggestion) : msg::CheckFixWrite(suggestion);
  }
  c.Add(&l, Context::Column(l, 0), end, Severity::kError, "unknown-key", message, zrkmake, fix, own);
}

namespace {

// The column after the key as written: its number included, its '=' left out.
int KeyEndColumn(const KeptLine& l, const ScriptKey& key) {
  const std::size_t eq = l.text.find('=');
  const std::size_t last = eq != std::string::npos && eq > 0 ? eq - 1 : ValueAt(key) - 1;
  return Context::Column(l, last) + 1;
}

}  // namespace

void KeyCase(Context& c, const KeptLine& l, const ScriptKey& key) {
  const std::size_t written_at = KeyPosition(key.family);
  if (l.text.compare(written_at, key.text.size(), key.text) == 0) return;
  c.Add(&l, Context::Column(l, written_at), KeyEndColumn(l, key), Severity::kWarning,
        "key-case", msg::CheckKeyCase(l.text.substr(written_at, KeyName(key).size()), KeyName(key)), "",
        msg::CheckFixWrite(KeyName(key)));
}

void KeyGivenAgain(Context& c, const KeptLine& l, const ScriptKey& key, const KeyLines& before) {
  const std::optional<KeySlot> slot = SlotOf(l.text);
  std::string name = Named(key, slot ? std::get<1>(*slot) : 0);
  if (key.rule == KeyRule::kFileName && slot) name += std::to_string(std::get<2>(*slot));
  const bool partial = key.rule == KeyRule::kText;
  c.Add(&l, Context::Column(l, 0), KeyEndColumn(l, key), Severity::kWarning, "key-again",
        msg::CheckKeyAgain(name, before.applied, partial), "", msg::kCheckFixKeyAgain);
}

void ExplainRefusedValue(Context& c, const KeptLine& l, const ScriptKey& key, int char_no, std::int16_t result,
                         const std::string& zrkmake, bool own) {
  const std::size_t at = ValueAt(key);
  const std::string value(std::string_view(l.text).substr(std::min(at, l.text.size())));
  const int col = Context::Column(l, at);
  const int end = l.length + 1;
  // The key as the line names it: "Char2DispX".
  const std::string name = Named(key, char_no);
  if (result == -2) {
    std::string range;
    switch (key.rule) {
      case KeyRule::kNonZeroByte:
        range = msg::CheckNonZeroByteRange();
        break;
      case KeyRule::kCapped:
        range = msg::CheckCappedRange(key.low);
        break;
      case KeyRule::kFileName:
      case KeyRule::kPatternFile:
        range = msg::CheckFileNumberRange(key.low, key.high);
        break;
      default:
        range = msg::CheckRange(key.low, key.high);
        break;
    }
    // The 16 bits are named only where taking them changed the number.
    const WrittenNumber w =
        ReadWritten(key.rule == KeyRule::kFileName ? value.substr(0, value.find('=')) : value);
    std::string message = msg::CheckValueRange(value, name, range);
    if (key.rule != KeyRule::kWideNumber && Narrowed(key, w)) {
      message = msg::CheckValueRangeNarrowed(
          message, static_cast<std::int16_t>(static_cast<std::uint16_t>(w.value & 0xFFFF)));
    }
    c.Add(&l, col, end, Severity::kError, "value-range", message, zrkmake,
          msg::CheckFixValueRange(name, range), own);
    return;
  }
  std::string form = msg::kCheckNumberForm;
  if (key.rule == KeyRule::kPlane) form = msg::CheckPlaneForm();
  if (key.rule == KeyRule::kPatternFile) form = msg::CheckPatternFileForm(key.high);
  // The fix gives a value that reads.
  c.Add(&l, col, end, Severity::kError, "bad-value", msg::CheckBadValue(name, form), zrkmake,
        msg::CheckFixAssign(name, key.rule == KeyRule::kPlane         ? "B"
                                  : key.rule == KeyRule::kPatternFile ? kPatternFileExample
                                                                      : "1"),
        own);
}

namespace {

// A number that is not plain ASCII digits, and a number that does not fit its field.
void NumberPitfalls(Context& c, const KeptLine& l, const ScriptKey& key, const ResourceSet& applied,
                    int char_no) {
  const std::size_t at = ValueAt(key);
  const std::string_view value = std::string_view(l.text).substr(std::min(at, l.text.size()));
  const WrittenNumber w = ReadWritten(value);
  const std::string name = Named(key, char_no);
  const int col = Context::Column(l, at);
  if (!w.rest.empty() || w.digits.empty()) {
    const std::string ascii = AsciiDigits(w);
    const std::string fix =
        ascii.empty() ? std::string(msg::kCheckFixNumberDigits) : msg::CheckFixAssign(name, ascii);
    const long long stored = key.field_index < 0 ? w.value : StoredValue(key, applied, char_no);
    c.Add(&l, col, l.length + 1, Severity::kWarning, "number-form",
          msg::CheckNumberForm(name, value, w.digits.empty() ? "" : w.rest, stored), "", fix);
    return;
  }
  if (key.field_index < 0) return;
  const std::int32_t stored = StoredValue(key, applied, char_no);
  if (stored == w.value) return;
  const int bytes = FieldBytes(key);
  const bool is_signed =
      key.family == KeyFamily::kCharacter
          ? RecordFields()[static_cast<std::size_t>(key.field_index)].kind == FieldKind::kSigned
          : HeaderFields()[static_cast<std::size_t>(key.field_index)].kind == FieldKind::kSigned;
  if (key.rule == KeyRule::kCapped && w.value > key.high && !Narrowed(key, w)) {
    c.Add(&l, col, l.length + 1, Severity::kWarning, "value-capped",
          msg::CheckValueCapped(w.value, name, key.high), "",
          msg::CheckFixValueCapped(key.low, key.high));
    return;
  }
  const long long span = 1LL << (8 * bytes);
  if (w.value < 0 && w.value >= -span / 2 && stored == w.value + span) {
    // Documented: a negative value in an unsigned field is its two's complement.
    c.Add(&l, col, l.length + 1, Severity::kNote, "twos-complement",
          msg::CheckTwosComplement(name, w.value, stored, bytes), "", msg::CheckFixTwosComplement(stored));
    return;
  }
  c.Add(&l, col, l.length + 1, Severity::kWarning, "value-wraps",
        msg::CheckValueWraps(name, w.value, stored, bytes), "",
        msg::CheckFixValueWraps(key.low, key.high, bytes, is_signed));
}

}  // namespace

void ValuePitfalls(Context& c, const KeptLine& l, const ScriptKey& key, const ResourceSet& applied,
                   int char_no, bool taken) {
  const std::size_t at = ValueAt(key);
  const std::string_view value = std::string_view(l.text).substr(std::min(at, l.text.size()));
  if (taken && NumberKey(key.rule)) NumberPitfalls(c, l, key, applied, char_no);
  if (taken && key.rule == KeyRule::kPatternFile) {
    const WrittenNumber w = ReadWritten(value);
    if (!w.rest.empty()) {
      c.Add(&l, Context::Column(l, at), l.length + 1, Severity::kWarning, "number-form",
            msg::CheckNumberForm(Named(key, char_no), value, w.rest, w.value), "",
            msg::CheckFixAssign(KeyName(key), std::string(kPatternFileExample).substr(0, 8) + w.digits));
    }
  }
  if (taken && key.rule == KeyRule::kText) {
    const HeaderField& field = HeaderFields()[static_cast<std::size_t>(key.field_index)];
    // The value as written: from the byte after '=' to the comment or the line's end.
    const auto eq = static_cast<std::size_t>(Context::Column(l, at - 1));
    std::string written = l.raw.substr(std::min(eq, l.raw.size()));
    written = written.substr(0, written.find(';'));
    while (!written.empty() && (written.back() == ' ' || written.back() == '\t' || written.back() == '\r')) {
      written.pop_back();
    }
    written.erase(0, std::min(written.find_first_not_of(" \t"), written.size()));
    if (written.find_first_of(" \t") != std::string::npos) {
      c.AddLine(&l, Severity::kWarning, "blanks-dropped", msg::CheckBlanksDropped(KeyName(key), value), "",
                msg::kCheckFixBlanksDropped);
    }
    if (value.size() > field.count) {
      c.Add(&l, Context::Column(l, at + field.count), l.length + 1, Severity::kWarning, "text-too-long",
            msg::CheckTextTooLong(KeyName(key), value.size(), field.count), "",
            msg::CheckFixTextTooLong(field.count));
    }
  }
  if (key.rule == KeyRule::kPaletteOrMag && !value.empty()) {
    const char first = static_cast<char>(Lower(static_cast<unsigned char>(value.front())));
    const bool hex = (first >= '0' && first <= '9') || (first >= 'a' && first <= 'f');
    if (hex && value.find('.') != std::string_view::npos && value.find(',') == std::string_view::npos) {
      c.Add(&l, Context::Column(l, at), l.length + 1, Severity::kWarning, "palette-name-hex",
            msg::CheckPaletteNameHex(value), "", msg::CheckFixPaletteNameHex(value));
    }
    if (!hex) LookForImage(c, l, value);
  }
}

}  // namespace zrk::tool::check
