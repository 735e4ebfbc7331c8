// Writes the reference tables of docs/zrk-format.md, the key table of docs/guide.md and the
// key list of man/zrkmake.1 from the header's description (base/header_layout), so that the
// documents say what the code does. Each document keeps its prose; only the parts after its
// markers are replaced.
//
//   zrk_layout_docs format IN.md OUT.md
//   zrk_layout_docs guide IN.md OUT.md
//   zrk_layout_docs manual IN.1 OUT.1
//   zrk_layout_docs toolmanual IN.1 OUT.1   (zrktool(1): check's own problems)
#include <algorithm>
#include <cstdio>
#include <map>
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

namespace zrk {
namespace {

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

std::string PaletteTable() {
  std::string t = "| Entry | Value | Entry | Value |\n|---|---|---|---|\n";
  for (int i = 0; i < 8; ++i) {
    t += "| " + std::to_string(i) + " | " + Hex(kDefaultPalette.Entry[i], 3) + " | " + std::to_string(i + 8) + " | " +
         Hex(kDefaultPalette.Entry[i + 8], 3) + " |\n";
  }
  return t;
}

using Tables = std::vector<std::pair<std::string, std::string>>;

// Replaces the table that follows each "<!-- layout: NAME -->" line; every table must have
// its marker.
bool RewriteTables(const std::string& in, const Tables& tables, std::string& out) {
  std::istringstream lines(in);
  std::string line;
  std::vector<int> found(tables.size());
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
  // Each marker once: a marker given twice does not stand in for one that is lost.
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
std::vector<std::string> Accepted(const ScriptKey& k) {
  const RecordField* rf = k.family == KeyFamily::kCharacter ? FindRecordField(k.field) : nullptr;
  const HeaderField* hf = k.family == KeyFamily::kGlobal ? FindHeaderField(k.field) : nullptr;
  const bool byte_field = (rf && rf->size == 1) || (hf && hf->size == 1 && hf->kind != FieldKind::kText);
  const std::string lo = std::to_string(k.low);
  const std::string hi = std::to_string(k.high);
  std::vector<std::string> s;
  switch (k.rule) {
    case KeyRule::kNumber:
      if (k.low == -32768 && k.high == 32767) {
        s.push_back(byte_field ? "Any value; the field keeps its low 8 bits." : "Any value.");
      } else if (k.high == 32767) {
        s.push_back(lo + " or more.");
      } else {
        s.push_back(lo + " to " + hi + ".");
      }
      break;
    case KeyRule::kWideNumber:
      s.push_back(lo + " to " + hi + ", tested on the whole number.");
      break;
    case KeyRule::kNonZeroByte:
      s.push_back("Its low byte may not be 0.");
      break;
    case KeyRule::kCapped:
      s.push_back(lo + " or more; a value above " + hi + " is stored as " + hi + ".");
      break;
    case KeyRule::kText:
      s.push_back("At most " + std::to_string(hf->count) + " bytes are kept.");
      break;
    case KeyRule::kPalette:
    case KeyRule::kPaletteOrMag:
      s.push_back("Sixteen hexadecimal numbers, separated by commas.");
      break;
    case KeyRule::kPlane:
      s.push_back("B, R or G.");
      break;
    case KeyRule::kFileName:
    case KeyRule::kPatternFile:
      s.push_back("The file number is " + lo + " to " + hi + ".");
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

std::string KeyList() {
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
    std::string meaning(k.meaning);
    for (std::size_t at; (at = meaning.find(". ")) != std::string::npos;) meaning.replace(at, 2, ".\n");
    t += meaning + "\n";
    for (const std::string& line : Accepted(k)) t += line + "\n";
    // roff's minus sign, not a hyphen.
    if (const auto def = NumericDefault(k)) {
      t += "Default " + (*def < 0 ? "\\-" + std::to_string(-*def) : std::to_string(*def)) + ".\n";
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
std::string GuideDefault(const ScriptKey& k) {
  if (const auto def = NumericDefault(k)) return std::to_string(*def);
  const HeaderField* hf = k.family == KeyFamily::kGlobal ? FindHeaderField(k.field) : nullptr;
  if (hf && hf->count > 1) return hf->kind == FieldKind::kText ? DefaultText(*hf) : "the default palette (below)";
  return "not set";
}

std::string GuideFields(const ScriptKey& k) {
  if (k.field.empty()) return "\xE2\x80\x94";
  std::string f = "`" + std::string(k.field) + "`";
  if (!k.copy.empty()) f += " and `" + std::string(k.copy) + "`";
  return f;
}

// The table of every key for the guide: the key, what it accepts, its default, the field
// it stores into and what it is for.
std::string GuideKeyTable() {
  std::string t = "| Key | Accepts | Default | Stored in | What it is |\n|---|---|---|---|---|\n";
  for (const ScriptKey& k : ScriptKeys()) {
    std::string accepts;
    for (const std::string& s : Accepted(k)) accepts += (accepts.empty() ? "" : " ") + s;
    t += "| " + GuideKey(k) + " | " + accepts + " | " + GuideDefault(k) + " | " + GuideFields(k) + " | " +
         std::string(k.meaning) + " |\n";
  }
  return t;
}

// The problems check finds on its own: code, severity, what it finds.
std::string CheckCodeTable() {
  std::string t = "| Code | Severity | What check finds |\n|---|---|---|\n";
  for (const tool::msg::CheckCodeText& c : tool::msg::CheckCodeTexts()) {
    t += "| `" + std::string(c.code) + "` | " + std::string(c.severity) + " | " + std::string(c.what) + " |\n";
  }
  return t;
}

bool RewriteGuide(const std::string& in, std::string& out) {
  return RewriteTables(
      in, {{"script-keys", GuideKeyTable()}, {"default-palette", PaletteTable()}, {"check-codes", CheckCodeTable()}},
      out);
}

// The same for zrktool's manual page, a tagged item each.
std::string CheckCodeList() {
  std::string t = ".Bl -tag -width Ds\n";
  for (const tool::msg::CheckCodeText& c : tool::msg::CheckCodeTexts()) {
    std::string what(c.what);
    for (std::size_t at; (at = what.find(". ")) != std::string::npos;) what.replace(at, 2, ".\n");
    t += ".It Cm " + std::string(c.code) + " Pq " + std::string(c.severity) + "\n" + what + "\n";
  }
  return t + ".El\n";
}

// The compiler's messages, a tagged item each: code and severity, the message as printed
// (placeholders as NAME and N, line ends as " / "), what it means and what to do.
std::string MessageList() {
  Cp932Decoder decoder;
  std::string t = ".Bl -tag -width Ds\n";
  for (const MessageEntry& e : MessageCatalogue()) {
    const char* severity = e.severity == MessageSeverity::kError     ? "error"
                           : e.severity == MessageSeverity::kWarning ? "warning"
                                                                     : "information";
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
      } else {
        char32_t cp = c & (0xFF >> (n + 1));
        for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(rest[i]) & 0x3F);
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\[u%04X]", static_cast<unsigned>(cp));
        text += buf;
      }
      rest.remove_prefix(n);
    }
    t += ".It Cm " + std::string(e.code) + " Pq " + severity + "\n";
    t += text + "\n.br\n";
    // One sentence a line, as roff wants it.
    std::string prose = std::string(e.english) + "\n.br\nWhat to do: " + std::string(e.todo);
    for (std::size_t at; (at = prose.find(". ")) != std::string::npos;) prose.replace(at, 2, ".\n");
    t += prose + "\n";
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

// Replaces the lines between the two marker comments.
bool RewriteManual(const std::string& in, std::string& out) {
  std::istringstream lines(in);
  std::string line;
  std::map<std::string, int> seen;
  bool skipping = false;
  while (std::getline(lines, line)) {
    if (line == kManualEnd || line == kMessagesEnd) {
      // An end marker closes only what was opened.
      if (!skipping) return false;
      skipping = false;
      ++seen[line];
    }
    // A begin marker inside a generated part is one too many.
    if (skipping && (line == kManualBegin || line == kMessagesBegin)) return false;
    if (skipping) continue;
    out += line + "\n";
    if (line == kManualBegin || line == kMessagesBegin) {
      out += WrapTextLines(line == kManualBegin ? KeyList() : MessageList());
      skipping = true;
      ++seen[line];
    }
  }
  for (const char* marker : {kManualBegin, kManualEnd, kMessagesBegin, kMessagesEnd}) {
    if (seen[marker] != 1) return false;
  }
  return !skipping;
}

// zrktool's manual page: the list of check's own problems between its two markers.
bool RewriteToolManual(const std::string& in, std::string& out) {
  std::istringstream lines(in);
  std::string line;
  int begun = 0;
  int ended = 0;
  bool skipping = false;
  while (std::getline(lines, line)) {
    if (line == kCodesEnd) {
      if (!skipping) return false;
      skipping = false;
      ++ended;
    }
    if (skipping && line == kCodesBegin) return false;
    if (skipping) continue;
    out += line + "\n";
    if (line == kCodesBegin) {
      out += WrapTextLines(CheckCodeList());
      skipping = true;
      ++begun;
    }
  }
  return begun == 1 && ended == 1 && !skipping;
}

}  // namespace
}  // namespace zrk

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: zrk_layout_docs format|guide|manual|toolmanual IN OUT\n";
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
  } else if (what == "guide") {
    ok = zrk::RewriteGuide(text.str(), out);
  } else if (what == "manual") {
    ok = zrk::RewriteManual(text.str(), out);
  } else if (what == "toolmanual") {
    ok = zrk::RewriteToolManual(text.str(), out);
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
