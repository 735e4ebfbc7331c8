// Writes the reference tables of docs/zrk-format.md, the key table of docs/guide.md and the
// key and message lists of man/zrkmake.1 from the header's description (base/header_layout)
// and the message catalogue, so that the documents say what the code does; the Japanese
// guide and manual page get the same tables in Japanese, from the Japanese texts beside the
// English ones (the messages' from zrktool's translation table, po/ja.po). Each document
// keeps its prose; only the parts after its markers are replaced, and a document that lacks
// one of its markers (or has one twice) is refused.
//
//   zrk_layout_docs format IN.md OUT.md
//   zrk_layout_docs guide|guide-ja IN.md OUT.md
//   zrk_layout_docs manual|manual-ja IN.1 OUT.1
//   zrk_layout_docs toolmanual|toolmanual-ja IN.1 OUT.1   (zrktool(1): check's own problems)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp932_decoder.h"
#include "base/header_layout.h"
#include "base/message_catalogue.h"
#include "base/utf8.h"
#include "base/version.h"
#include "zrktool/text/tool_messages.h"
#include "zrktool/text/translation.h"

namespace zrk {
namespace {

// The language of the document being written.
enum class Lang { kEnglish, kJapanese };

// A text's Japanese from zrktool's translation table (po/ja.po), the one copy that zrktool
// prints as well. A text the table lacks stops the run rather than leave English in a
// Japanese document.
std::string_view InJapanese(std::string_view english) {
  if (!tool::msg::HasTranslation(tool::msg::Language::kJapanese, english)) {
    std::cerr << "zrk_layout_docs: po/ja.po has no translation of \"" << english << "\"\n";
    std::exit(1);
  }
  return tool::msg::TranslateIn(tool::msg::Language::kJapanese, english);
}

std::string Hex(std::int32_t v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, static_cast<unsigned>(v));
  return buf;
}

template <typename Record>
std::string TypeName(const FieldOf<Record>& f) {
  if (f.reserved()) return "reserved";
  if (f.kind == FieldKind::kText) return "text";
  if (f.count == 16 && f.size == 2) return "palette";
  const bool s = f.kind == FieldKind::kSigned;
  return f.size == 1 ? (s ? "s8" : "u8") : (s ? "s16" : "u16");
}

template <typename Record>
std::string NumberText(const FieldOf<Record>& f, std::int32_t v) {
  return f.kind == FieldKind::kHex ? Hex(v, 2 * f.size) : std::to_string(v);
}

template <typename Record>
std::string DefaultText(const FieldOf<Record>& f) {
  if (f.reserved()) return "0";
  if (f.kind == FieldKind::kText) {
    if (f.text.size() == f.count) return "`" + std::string(f.text) + "`";
    if (f.value == ' ') return std::to_string(f.count) + " spaces";
    return std::to_string(f.count) + " \xC3\x97 `" + std::string(1, static_cast<char>(f.value)) + "`";
  }
  if (f.each.data() == kDefaultPalette.Entry.data()) return "default palette";
  return NumberText(f, f.Default(0));
}

template <typename Record>
std::string Meaning(const FieldOf<Record>& f, int i) {
  std::string m(f.meaning);
  const std::size_t at = m.find('%');
  if (at != std::string::npos && !f.element_letters.empty()) m.replace(at, 1, 1, f.element_letters[i]);
  return m;
}

std::string Row(std::size_t offset, std::size_t size, const std::string& type, const std::string& field,
                const std::string& def, const std::string& meaning) {
  return "| " + std::to_string(offset) + " | " + std::to_string(size) + " | " + type + " | " + field + " | " + def +
         " | " + meaning + " |\n";
}

std::string HeaderTable() {
  std::string t = "| Offset | Size | Type | Field | Default | Meaning |\n|---|---|---|---|---|---|\n";
  for (const HeaderField& f : HeaderFields()) {
    if (f.element_letters.empty()) {
      t += Row(f.offset, f.bytes(), TypeName(f), "`" + std::string(f.name) + "`", DefaultText(f), Meaning(f, 0));
      continue;
    }
    // Elements with names of their own get a row each.
    for (int i = 0; i < f.count; ++i) {
      t += Row(f.offset + std::size_t{f.size} * i, f.size, TypeName(f), "`" + ElementName(f, i) + "`",
               NumberText(f, f.Default(i)), Meaning(f, i));
    }
  }
  for (int k = 0; k < kMaxChars; ++k) {
    t += Row(kCharRecordOffset + kCharRecordSize * k, kCharRecordSize, "record",
             "`CharRecord[" + std::to_string(k) + "]`", "see below", "character " + std::to_string(k + 1));
  }
  return t;
}

std::string RecordTable() {
  std::string t = "| Offset | Size | Type | Field | Default | Meaning |\n|---|---|---|---|---|---|\n";
  for (const RecordField& f : RecordFields()) {
    const std::string name = f.reserved() ? "reserved" : "`" + std::string(f.name) + "`";
    t += Row(f.offset, f.bytes(), TypeName(f), name, DefaultText(f), Meaning(f, 0));
  }
  return t;
}

std::string PaletteTable(Lang lang = Lang::kEnglish) {
  std::string t = lang == Lang::kJapanese ? "| エントリ | 値 | エントリ | 値 |\n|---|---|---|---|\n"
                                          : "| Entry | Value | Entry | Value |\n|---|---|---|---|\n";
  for (int i = 0; i < 8; ++i) {
    t += "| " + std::to_string(i) + " | " + Hex(kDefaultPalette.Entry[i], 3) + " | " + std::to_string(i + 8) + " | " +
         Hex(kDefaultPalette.Entry[i + 8], 3) + " |\n";
  }
  return t;
}

using Tables = std::vector<std::pair<std::string, std::string>>;

// Replaces the table that follows each "<!-- layout: NAME -->" line; every table must have
// its marker, once.
bool RewriteTables(const std::string& in, const Tables& tables, std::string& out) {
  std::istringstream lines(in);
  std::string line;
  std::vector<int> found(tables.size(), 0);
  bool skipping = false;
  while (std::getline(lines, line)) {
    if (skipping && !line.empty() && line[0] == '|') continue;
    skipping = false;
    out += line + "\n";
    for (std::size_t i = 0; i < tables.size(); ++i) {
      if (line == "<!-- layout: " + tables[i].first + " -->") {
        out += tables[i].second;
        skipping = true;
        ++found[i];
      }
    }
  }
  return std::all_of(found.begin(), found.end(), [](int n) { return n == 1; });
}

bool RewriteFormat(const std::string& in, std::string& out) {
  return RewriteTables(
      in, {{"header", HeaderTable()}, {"character-record", RecordTable()}, {"default-palette", PaletteTable()}}, out);
}

// The value a key takes, as the manual page names it.
std::string ValueName(const ScriptKey& k) {
  switch (k.rule) {
    case KeyRule::kText:
      return "text";
    case KeyRule::kPalette:
    case KeyRule::kPaletteOrMag:
      return "values";
    case KeyRule::kPlane:
      return "plane";
    case KeyRule::kFileName:
    case KeyRule::kPatternFile:
    case KeyRule::kNumber:
    case KeyRule::kWideNumber:
    case KeyRule::kNonZeroByte:
    case KeyRule::kCapped:
      break;
  }
  return "number";
}

// What a key accepts, one sentence a line.
std::vector<std::string> Accepted(const ScriptKey& k, Lang lang = Lang::kEnglish) {
  const RecordField* rf = k.family == KeyFamily::kCharacter ? FindRecordField(k.field) : nullptr;
  const HeaderField* hf = k.family == KeyFamily::kGlobal ? FindHeaderField(k.field) : nullptr;
  const bool byte_field = (rf && rf->size == 1) || (hf && hf->size == 1 && hf->kind != FieldKind::kText);
  const bool ja = lang == Lang::kJapanese;
  const std::string lo = std::to_string(k.low);
  const std::string hi = std::to_string(k.high);
  std::vector<std::string> s;
  switch (k.rule) {
    case KeyRule::kNumber:
      if (k.low == -32768 && k.high == 32767) {
        if (byte_field) {
          s.push_back(ja ? "どの値でもかまいません。フィールドには下位 8 ビットが入ります。"
                         : "Any value; the field keeps its low 8 bits.");
        } else {
          s.push_back(ja ? "どの値でもかまいません。" : "Any value.");
        }
      } else if (k.high == 32767) {
        s.push_back(ja ? lo + " 以上。" : lo + " or more.");
      } else {
        s.push_back(ja ? lo + " から " + hi + " まで。" : lo + " to " + hi + ".");
      }
      break;
    case KeyRule::kWideNumber:
      s.push_back(ja ? lo + " から " + hi + " まで（32 ビットのまま調べます）。"
                     : lo + " to " + hi + ", tested on the whole number.");
      break;
    case KeyRule::kNonZeroByte:
      s.push_back(ja ? "下位バイトが 0 でない値。" : "Its low byte may not be 0.");
      break;
    case KeyRule::kCapped:
      s.push_back(ja ? lo + " 以上。" + hi + " を超える値は " + hi + " として格納されます。"
                     : lo + " or more; a value above " + hi + " is stored as " + hi + ".");
      break;
    case KeyRule::kText:
      s.push_back(ja ? "先頭の " + std::to_string(hf->count) + " バイトまでが使われます。"
                     : "At most " + std::to_string(hf->count) + " bytes are kept.");
      break;
    case KeyRule::kPalette:
    case KeyRule::kPaletteOrMag:
      s.push_back(ja ? "16 個の 16 進数をカンマで区切って書きます。"
                     : "Sixteen hexadecimal numbers, separated by commas.");
      break;
    case KeyRule::kPlane:
      s.push_back(ja ? "B、R、G のどれか。" : "B, R or G.");
      break;
    case KeyRule::kFileName:
    case KeyRule::kPatternFile:
      s.push_back(ja ? "ファイル番号は " + lo + " から " + hi + " まで。"
                     : "The file number is " + lo + " to " + hi + ".");
      break;
  }
  return s;
}

// The numeric default of a key's field when the key itself would accept it, that is a
// value a script may leave out; none for a key without a numeric field, or whose field's
// default means "not given".
std::optional<std::int32_t> NumericDefault(const ScriptKey& k) {
  const RecordField* rf = k.family == KeyFamily::kCharacter ? FindRecordField(k.field) : nullptr;
  const HeaderField* hf = k.family == KeyFamily::kGlobal ? FindHeaderField(k.field) : nullptr;
  std::int32_t def = 0;
  if (rf && !rf->reserved()) {
    def = rf->Default(0);
  } else if (hf && hf->count == 1) {
    def = hf->Default(0);
  } else {
    return std::nullopt;
  }
  const bool accepted = k.rule == KeyRule::kNonZeroByte ? def != 0 : def >= k.low && def <= k.high;
  if (!accepted) return std::nullopt;
  return def;
}

// The lines of a text for roff: English one sentence a line. Japanese has no blanks for the
// formatter to break a line at, only the line ends of the source: a line ends after each
// "。", and after a "、" once the line holds 12 characters or more.
std::string SentenceLines(std::string text, Lang lang) {
  if (lang == Lang::kEnglish) {
    for (std::size_t at; (at = text.find(". ")) != std::string::npos;) text.replace(at, 2, ".\n");
    return text;
  }
  const std::string full_stop = "\xE3\x80\x82";
  const std::string comma = "\xE3\x80\x81";
  std::string out;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = std::max<std::size_t>(1, Utf8SequenceLength(std::string_view(text).substr(i)));
    const std::string c = text.substr(i, n);
    out += c;
    ++characters;
    i += n;
    if (i < text.size() && (c == full_stop || (c == comma && characters >= 12))) {
      out += "\n";
      // A line that begins with a dot or a quote would be a request: the rest of
      // ".i_g、.pck" is text.
      if (text[i] == '.' || text[i] == '\'') out += "\\&";
      characters = 0;
    }
  }
  return out;
}

std::string KeyList(Lang lang) {
  std::string t = ".Bl -tag -width Ds\n";
  for (const ScriptKey& k : ScriptKeys()) {
    std::string key(k.text);
    if (k.family == KeyFamily::kCharacter) {
      t += ".It Ic Char Ns Ar n Ns Ic " + key + " Ns Ar " + (k.rule == KeyRule::kPatternFile ? "k" : ValueName(k)) + "\n";
    } else if (k.rule == KeyRule::kFileName) {
      t += ".It Ic " + key + " Ns Ar k Ns Ic = Ns Ar name\n";
    } else {
      t += ".It Ic " + key + " Ns Ar " + ValueName(k) + "\n";
    }
    // One sentence a line, as roff wants it.
    t += SentenceLines(std::string(lang == Lang::kJapanese ? k.meaning_ja : k.meaning), lang) + "\n";
    for (const std::string& line : Accepted(k, lang)) t += line + "\n";
    // roff's minus sign, not a hyphen.
    if (const auto def = NumericDefault(k)) {
      const std::string number = *def < 0 ? "\\-" + std::to_string(-*def) : std::to_string(*def);
      t += lang == Lang::kJapanese ? "既定値は " + number + " です。\n" : "Default " + number + ".\n";
    }
  }
  return t + ".El\n";
}

// A key as a script line begins, in Markdown: the parts a script fills in are in italics.
std::string GuideKey(const ScriptKey& k) {
  const std::string key(k.text);
  if (k.family == KeyFamily::kGlobal) {
    return k.rule == KeyRule::kFileName ? "`" + key + "`*k*`=`*name*" : "`" + key + "`";
  }
  return "`Char`*n*`" + key + "`" + (k.rule == KeyRule::kPatternFile ? "*k*" : "");
}

// What a script that leaves the key out gets, in words.
std::string GuideDefault(const ScriptKey& k, Lang lang) {
  const bool ja = lang == Lang::kJapanese;
  if (const auto def = NumericDefault(k)) return std::to_string(*def);
  const HeaderField* hf = k.family == KeyFamily::kGlobal ? FindHeaderField(k.field) : nullptr;
  if (hf && hf->count > 1 && hf->kind == FieldKind::kText) {
    if (!ja) return DefaultText(*hf);
    if (hf->text.size() == hf->count) return "`" + std::string(hf->text) + "`";
    if (hf->value == ' ') return "空白 " + std::to_string(hf->count) + " 個";
    return "`" + std::string(1, static_cast<char>(hf->value)) + "` \xC3\x97 " + std::to_string(hf->count);
  }
  if (hf && hf->count > 1) return ja ? "既定のパレット（下記）" : "the default palette (below)";
  return ja ? "なし" : "not set";
}

std::string GuideFields(const ScriptKey& k, Lang lang) {
  if (k.field.empty()) return "\xE2\x80\x94";
  std::string f = "`" + std::string(k.field) + "`";
  if (!k.copy.empty()) f += (lang == Lang::kJapanese ? " と `" : " and `") + std::string(k.copy) + "`";
  return f;
}

// The table of every key for the guide: the key, what it accepts, its default, the field
// it stores into and what it is for.
std::string GuideKeyTable(Lang lang) {
  const bool ja = lang == Lang::kJapanese;
  std::string t = ja ? "| キー | 受け付ける値 | 既定値 | 格納先 | 意味 |\n|---|---|---|---|---|\n"
                     : "| Key | Accepts | Default | Stored in | What it is |\n|---|---|---|---|---|\n";
  for (const ScriptKey& k : ScriptKeys()) {
    std::string accepts;
    for (const std::string& s : Accepted(k, lang)) accepts += (accepts.empty() || ja ? "" : " ") + s;
    t += "| " + GuideKey(k) + " | " + accepts + " | " + GuideDefault(k, lang) + " | " + GuideFields(k, lang) +
         " | " + std::string(ja ? k.meaning_ja : k.meaning) + " |\n";
  }
  return t;
}

// A severity of check's own problems, as the document's language names it.
std::string CheckSeverity(std::string_view severity, Lang lang) {
  if (lang == Lang::kEnglish) return std::string(severity);
  if (severity == "error") return "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC";  // エラー
  if (severity == "warning") return "\xE8\xAD\xA6\xE5\x91\x8A";              // 警告
  return "\xE6\xB3\xA8\xE8\xA8\x98";                                           // 注記
}

// The problems check finds on its own: code, severity, what it finds.
std::string CheckCodeTable(Lang lang) {
  const bool ja = lang == Lang::kJapanese;
  std::string t = ja ? "| コード | 種類 | check が見つけるもの |\n|---|---|---|\n"
                     : "| Code | Severity | What check finds |\n|---|---|---|\n";
  for (const tool::msg::CheckCodeText& c : tool::msg::CheckCodeTexts()) {
    t += "| `" + std::string(c.code) + "` | " + CheckSeverity(c.severity, lang) + " | " +
         std::string(ja ? c.what_ja : c.what) + " |\n";
  }
  return t;
}

bool RewriteGuide(const std::string& in, Lang lang, std::string& out) {
  return RewriteTables(in,
                       {{"script-keys", GuideKeyTable(lang)},
                        {"default-palette", PaletteTable(lang)},
                        {"check-codes", CheckCodeTable(lang)}},
                       out);
}

// The same for zrktool's manual page, a tagged item each.
std::string CheckCodeList(Lang lang) {
  const bool ja = lang == Lang::kJapanese;
  std::string t = ".Bl -tag -width Ds\n";
  for (const tool::msg::CheckCodeText& c : tool::msg::CheckCodeTexts()) {
    t += ".It Cm " + std::string(c.code) + " Pq " + CheckSeverity(c.severity, lang) + (ja ? "\\&" : "") + "\n" +
         SentenceLines(std::string(ja ? c.what_ja : c.what), lang) + "\n";
  }
  return t + ".El\n";
}

// The compiler's messages, a tagged item each: code and severity, the message as printed
// (placeholders as NAME and N, line ends as " / "), what it means and what to do.
std::string MessageList(Lang lang) {
  const bool ja = lang == Lang::kJapanese;
  Cp932Decoder decoder;
  std::string t = ".Bl -tag -width Ds\n";
  for (const MessageEntry& e : MessageCatalogue()) {
    const char* severity = e.severity == MessageSeverity::kError     ? (ja ? "エラー" : "error")
                           : e.severity == MessageSeverity::kWarning ? (ja ? "警告" : "warning")
                                                                     : (ja ? "情報" : "information");
    std::string utf8 = DecodeCp932(SampleWith(e, "NAME", "N"), decoder);
    while (!utf8.empty() && utf8.back() == '\n') utf8.pop_back();
    // The page does not change with the version number.
    if (const std::size_t at = utf8.find(kVersion); at != std::string::npos) {
      utf8.replace(at, std::string_view(kVersion).size(), "VERSION");
    }
    // Non-ASCII characters as roff escapes, so that the page is ASCII.
    std::string text = "\\&";
    for (std::string_view rest(utf8); !rest.empty();) {
      const std::size_t n = std::max<std::size_t>(1, Utf8SequenceLength(rest));
      const auto c = static_cast<unsigned char>(rest[0]);
      if (c == '\n') {
        text += " / ";
      } else if (c == '\t') {
        text += " ";
      } else if (c == '\\') {
        text += "\\e";
      } else if (c < 0x80) {
        text += static_cast<char>(c);
      } else if (ja) {
        // The Japanese page is UTF-8 throughout.
        text.append(rest.substr(0, n));
      } else {
        char32_t cp = c & (0xFF >> (n + 1));
        for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(rest[i]) & 0x3F);
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\[u%04X]", static_cast<unsigned>(cp));
        text += buf;
      }
      rest.remove_prefix(n);
    }
    // A macro line that ends in a Japanese character gets a zero-width "\&" after it, which
    // keeps mandoc from taking the escape's closing bracket for a trailing delimiter.
    t += ".It Cm " + std::string(e.code) + " Pq " + severity + (ja ? "\\&" : "") + "\n";
    t += text + "\n.br\n";
    // One sentence a line, as roff wants it.
    t += SentenceLines(std::string(ja ? InJapanese(e.english) : e.english), lang) + "\n.br\n";
    t += SentenceLines((ja ? "対処: " : "What to do: ") + std::string(ja ? InJapanese(e.todo) : e.todo), lang) + "\n";
  }
  return t + ".El\n";
}

constexpr char kManualBegin[] = ".\\\" The keys, written from the key table of the code.";
constexpr char kManualEnd[] = ".\\\" End of the keys.";
constexpr char kMessagesBegin[] = ".\\\" The messages, written from the message catalogue of the code.";
constexpr char kMessagesEnd[] = ".\\\" End of the messages.";
constexpr char kCodesBegin[] = ".\\\" The problems check finds on its own, written from the code.";
constexpr char kCodesEnd[] = ".\\\" End of the problems.";

// Text lines (not macro lines) of more than 80 bytes broken at a blank, where the rest does
// not begin like a request; the formatter fills them back into the same paragraph.
std::string WrapTextLines(const std::string& text) {
  constexpr std::size_t kWidth = 80;
  std::string out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    while (line.size() > kWidth && line[0] != '.' && line[0] != '\'') {
      std::size_t cut = std::string::npos;
      for (std::size_t at = line.find(' '); at != std::string::npos && at <= kWidth; at = line.find(' ', at + 1)) {
        if (at > 0 && at + 1 < line.size() && line[at + 1] != '.' && line[at + 1] != '\'') cut = at;
      }
      if (cut == std::string::npos) break;
      out += line.substr(0, cut) + "\n";
      line.erase(0, cut + 1);
    }
    out += line + "\n";
  }
  return out;
}

// The Japanese text lines for mandoc, which asks that a text line of more than 80 bytes be
// broken at a blank, counting each non-ASCII character as its escape "\[uXXXX]": a Japanese
// sentence has no blank to break at, and one that begins with an ASCII word ("1 から 4
// まで。") begins with a zero-width "\&" instead, as a line that begins with an escape is not
// held to that rule. The formatter fills the lines the same.
std::string MarkLongJapaneseLines(const std::string& text) {
  std::string out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::size_t escaped = 0;
    for (const char c : line) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x80) {
        ++escaped;
      } else if ((b & 0xC0) != 0x80) {
        escaped += 8;  // a lead byte: one character
      }
    }
    const bool ascii_text = !line.empty() && static_cast<unsigned char>(line[0]) < 0x80 && line[0] != '.' &&
                            line[0] != '\'' && line[0] != '\\';
    out += (ascii_text && escaped > 80 ? "\\&" : "") + line + "\n";
  }
  return out;
}

// Replaces the lines between each pair of marker comments with what `part` gives for the
// pair's first marker; each marker must stand once, the pairs in their order, a beginning
// before its end.
bool RewriteBetween(const std::string& in, const std::vector<std::string>& markers, Lang lang,
                    std::string (*part)(const std::string& begin, Lang lang), std::string& out) {
  std::istringstream lines(in);
  std::string line;
  std::vector<std::size_t> seen;
  bool skipping = false;
  while (std::getline(lines, line)) {
    const auto marker = std::find(markers.begin(), markers.end(), line);
    const bool is_marker = marker != markers.end();
    const std::size_t index = static_cast<std::size_t>(marker - markers.begin());
    if (is_marker) seen.push_back(index);
    if (is_marker && index % 2 == 1) skipping = false;
    if (skipping) continue;
    out += line + "\n";
    if (is_marker && index % 2 == 0) {
      const std::string list = part(line, lang);
      out += lang == Lang::kJapanese ? MarkLongJapaneseLines(list) : WrapTextLines(list);
      skipping = true;
    }
  }
  if (seen.size() != markers.size()) return false;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    if (seen[i] != i) return false;
  }
  return true;
}

std::string ManualPart(const std::string& begin, Lang lang) {
  return begin == kManualBegin ? KeyList(lang) : MessageList(lang);
}

std::string ToolManualPart(const std::string&, Lang lang) { return CheckCodeList(lang); }

// zrkmake's manual page: the keys and the messages between their markers.
bool RewriteManual(const std::string& in, Lang lang, std::string& out) {
  return RewriteBetween(in, {kManualBegin, kManualEnd, kMessagesBegin, kMessagesEnd}, lang, ManualPart, out);
}

// zrktool's manual page: the list of check's own problems between its two markers.
bool RewriteToolManual(const std::string& in, Lang lang, std::string& out) {
  return RewriteBetween(in, {kCodesBegin, kCodesEnd}, lang, ToolManualPart, out);
}

}  // namespace
}  // namespace zrk

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: zrk_layout_docs format|guide|guide-ja|manual|manual-ja|toolmanual|toolmanual-ja IN OUT\n";
    return 2;
  }
  const std::string what = argv[1];
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::cerr << "zrk_layout_docs: cannot read " << argv[2] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string out;
  bool ok = false;
  if (what == "format") {
    ok = zrk::RewriteFormat(text.str(), out);
  } else if (what == "guide" || what == "guide-ja") {
    ok = zrk::RewriteGuide(text.str(), what == "guide" ? zrk::Lang::kEnglish : zrk::Lang::kJapanese, out);
  } else if (what == "manual" || what == "manual-ja") {
    ok = zrk::RewriteManual(text.str(), what == "manual" ? zrk::Lang::kEnglish : zrk::Lang::kJapanese, out);
  } else if (what == "toolmanual" || what == "toolmanual-ja") {
    ok = zrk::RewriteToolManual(text.str(), what == "toolmanual" ? zrk::Lang::kEnglish : zrk::Lang::kJapanese, out);
  } else {
    std::cerr << "zrk_layout_docs: unknown document kind " << what << "\n";
    return 2;
  }
  if (!ok) {
    std::cerr << "zrk_layout_docs: " << argv[2] << " lacks the markers of the generated parts\n";
    return 1;
  }
  std::ofstream file(argv[3], std::ios::binary);
  file << out;
  file.close();
  if (!file) {
    std::cerr << "zrk_layout_docs: cannot write " << argv[3] << "\n";
    return 1;
  }
  return 0;
}
