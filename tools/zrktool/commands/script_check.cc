// The script check: the compile run in memory, the lines applied one by one, and the
// pitfalls looked for in the script's bytes and in the set the compile made of them.
#include "zrktool/commands/script_check.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <tuple>

#include "base/file_names.h"
#include "base/header_layout.h"
#include "base/message_catalogue.h"
#include "base/messages.h"
#include "base/pattern_block.h"
#include "base/random_source.h"
#include "base/resource_set.h"
#include "base/utf8.h"
#include "image/mag_header.h"
#include "pipeline/driver.h"
#include "script/script_keywords.h"
#include "script/script_reader.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

// Keeps each message the phases print as one piece.
class RecordingConsole final : public Console {
 public:
  void Out(std::string_view bytes) override { printed.emplace_back(bytes); }
  void Err(std::string_view bytes) override { printed.emplace_back(bytes); }
  std::vector<std::string> printed;
};

// Reads through to the real files; writes go nowhere and always succeed.
class ReadOnlyFileSystem final : public FileSystem {
 public:
  explicit ReadOnlyFileSystem(FileSystem& real) : real_(real) {}
  std::unique_ptr<InputFile> OpenRead(const std::string& name) override { return real_.OpenRead(name); }
  std::unique_ptr<OutputFile> CreateReplacing(const std::string&) override {
    return std::make_unique<Sink>();
  }
  bool SameFile(const std::string& a, const std::string& b) override { return real_.SameFile(a, b); }

 private:
  class Sink final : public OutputFile {
   public:
    bool Write(std::span<const std::uint8_t>) override { return true; }
    bool Commit() override { return true; }
  };
  FileSystem& real_;
};

// A value of a CharnPatternm key, for a fix.
constexpr char kPatternFileExample[] = "FileName1";

// One line of the script as the reader sees it.
struct ScriptLine {
  std::string raw;           // the bytes up to the line feed
  std::string text;          // blanks and comment removed
  std::vector<int> columns;  // the 1-based column of each byte of `text`
  bool ended = false;        // a line feed ends it
  bool too_long = false;     // more than kMaxLineLength bytes are left
  int too_long_column = 0;
  std::string value_blanks_lost;  // for a text key: the value as written, blanks and all
};

unsigned char Lower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// Splits the bytes as the reader does: no carriage returns, nothing after 0x1A, a line per
// line feed, ';' to the line's end a comment, spaces and tabs dropped.
std::vector<ScriptLine> SplitLines(const std::vector<std::uint8_t>& bytes) {
  std::vector<ScriptLine> lines;
  ScriptLine cur;
  bool comment = false;
  bool any = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t c = bytes[i];
    if (c == 0x1A) break;
    any = true;
    if (c == '\n') {
      cur.ended = true;
      lines.push_back(std::move(cur));
      cur = ScriptLine();
      comment = false;
      any = false;
      continue;
    }
    cur.raw += static_cast<char>(c);
    if (c == '\r' || comment) continue;
    if (c == ';') {
      comment = true;
      continue;
    }
    if (c == ' ' || c == '\t') continue;
    if (cur.text.size() == kMaxLineLength) {
      if (!cur.too_long) cur.too_long_column = static_cast<int>(cur.raw.size());
      cur.too_long = true;
      continue;
    }
    cur.text += static_cast<char>(c);
    cur.columns.push_back(static_cast<int>(cur.raw.size()));
  }
  if (any) lines.push_back(std::move(cur));
  return lines;
}

LineKey KeyOfLine(std::string_view text) {
  LineKey k = FindLineKey(text);
  if (k.key && k.key->family == KeyFamily::kGlobal) k.char_no = 0;
  return k;
}

// The key as a person names it: its text up to '='.
std::string_view KeyName(const ScriptKey& k) { return k.text.substr(0, k.text.find('=')); }

std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      const bool same =
          Lower(static_cast<unsigned char>(a[i - 1])) == Lower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// The known key nearest to `written` (the text before '='), when one is near enough.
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

bool IsValidUtf8(std::string_view s) {
  while (!s.empty()) {
    const std::size_t n = Utf8SequenceLength(s);
    if (n == 0) return false;
    s.remove_prefix(n);
  }
  return true;
}

std::string Concat(const std::vector<std::string>& pieces) {
  std::string s;
  for (const std::string& p : pieces) s += p;
  return s;
}

class Checker {
 public:
  Checker(const std::string& script, FileSystem& fs) : script_(script), fs_(fs) {}

  CheckReport Run(std::optional<std::uint16_t> seed);

 private:
  void Add(int line, int column, int end, Severity s, std::string code, std::string message,
           std::string zrkmake, std::string fix) {
    report_.diagnostics.push_back(
        {line, column, end, s, std::move(code), std::move(message), std::move(zrkmake), std::move(fix)});
  }
  // The whole of line n (1-based) marked, from its first byte that is not blank.
  void AddLine(int n, Severity s, std::string code, std::string message, std::string zrkmake,
               std::string fix) {
    const ScriptLine& l = lines_[static_cast<std::size_t>(n - 1)];
    const int from = l.columns.empty() ? 1 : l.columns.front();
    const int to = l.columns.empty() ? 1 : l.columns.back() + 1;
    Add(n, from, to, s, std::move(code), std::move(message), std::move(zrkmake), std::move(fix));
  }
  // The last line (1-based) that sets `id` (for character `char_no`), 0 when none does; with
  // `applied_only`, the last one the reader took.
  int LineOf(KeyId id, int char_no = 0, int file_no = 0, bool applied_only = false) const;
  int ValueColumn(const ScriptLine& l, std::size_t at) const {
    return at < l.columns.size() ? l.columns[at] : (l.columns.empty() ? 1 : l.columns.back() + 1);
  }

  void ExplainLineError(int n, std::int16_t result, const std::vector<std::string>& printed);
  void ExplainPrinted(const std::vector<std::string>& printed, const ResourceSet& set);
  void Pitfalls(const std::vector<std::uint8_t>& bytes, const ResourceSet& applied);
  // What the probe and the layout made of the set: sizes given that the patterns replace,
  // files laid out at several sizes.
  void LayoutPitfalls(const ResourceSet& applied, const ResourceSet& built);
  void LookForImage(int line, std::string_view name);

  const std::string& script_;
  FileSystem& fs_;
  std::vector<ScriptLine> lines_;
  std::set<int> refused_;  // the lines the reader refused
  CheckReport report_;
};

int Checker::LineOf(KeyId id, int char_no, int file_no, bool applied_only) const {
  for (std::size_t i = lines_.size(); i-- > 0;) {
    const ScriptLine& l = lines_[i];
    if (!l.ended || (applied_only && refused_.count(static_cast<int>(i + 1)))) continue;
    const LineKey k = KeyOfLine(l.text);
    if (!k.key || k.key->id != id || k.char_no != char_no) continue;
    if (file_no != 0) {
      const std::size_t at = KeyPosition(k.key->family) + k.key->text.size();
      if (std::atoi(l.text.c_str() + std::min(at, l.text.size())) != file_no) continue;
    }
    return static_cast<int>(i + 1);
  }
  return 0;
}

// Explains why line n was not applied; `printed` is what the reader printed for it.
void Checker::ExplainLineError(int n, std::int16_t result, const std::vector<std::string>& printed) {
  const ScriptLine& l = lines_[static_cast<std::size_t>(n - 1)];
  std::vector<std::string> all = printed;
  if (l.too_long) {
    all.push_back(zrk::msg::LineTooLong(script_, n));
    Add(n, l.too_long_column, static_cast<int>(l.raw.size()) + 1, Severity::kError, "line-too-long",
        msg::CheckLineTooLong(static_cast<int>(kMaxLineLength)), Concat(all), msg::kCheckFixLineTooLong);
    return;
  }
  all.push_back(result == -2 ? zrk::msg::ValueError(script_, n) : zrk::msg::SyntaxError(script_, n));
  const std::string zrkmake = Concat(all);
  const std::string_view text = l.text;
  const LineKey k = KeyOfLine(text);
  // A message of the reader's own (a palette, a MAG file) says most.
  if (!printed.empty()) {
    if (std::optional<MessageMatch> m = MatchMessage(printed.front())) {
      std::string what = msg::CheckMeaning(m->entry->english);
      if (m->entry->code == std::string_view("palette-count")) {
        const std::size_t at = k.key ? k.key->text.size() : 0;
        Add(n, ValueColumn(l, at), static_cast<int>(l.raw.size()) + 1, Severity::kError, "palette-count",
            msg::CheckPaletteCount(k.key ? KeyName(*k.key) : ""), zrkmake, msg::CheckMeaning(m->entry->todo));
        return;
      }
      if (m->entry->code == std::string_view("cant-open") && !m->args.empty()) {
        what = msg::CheckCantOpenPaletteMag(m->args.front());
      } else if (!m->args.empty()) {
        what = msg::CheckAbout(what, m->args.front());
      }
      AddLine(n, Severity::kError, std::string(m->entry->code), what, zrkmake, msg::CheckMeaning(m->entry->todo));
      return;
    }
  }
  if (n == 1 && text.substr(0, 3) == "\xEF\xBB\xBF") {
    Add(1, 1, 4, Severity::kError, "utf8-bom", msg::kCheckBomFirstKey, zrkmake, msg::kCheckFixBom);
    return;
  }
  if (!k.key && KeyAt(text, 0, "Char") && result == -2) {
    AddLine(n, Severity::kError, "char-number", msg::CheckCharNumber(kMaxChars), zrkmake,
            msg::kCheckFixCharNumber);
    return;
  }
  if (!k.key) {
    const bool character = KeyAt(text, 0, "Char");
    const std::size_t from = character ? KeyPosition(KeyFamily::kCharacter) : 0;
    std::string_view written = text.substr(std::min(from, text.size()));
    written = written.substr(0, written.find('='));
    std::string_view shown = text.substr(0, from + written.size());
    // A file number belongs to FileName, not to the key's spelling.
    std::string_view bare = written;
    while (!character && !bare.empty() && bare.back() >= '0' && bare.back() <= '9') bare.remove_suffix(1);
    const ScriptKey* near = Nearest(bare, character ? KeyFamily::kCharacter : KeyFamily::kGlobal);
    if (near && near->rule == KeyRule::kPatternFile && Distance(bare, KeyName(*near)) == 0) {
      // The key is right but its value does not begin with the "FileName" the key's text
      // holds, so no key matched the line.
      Add(n, ValueColumn(l, shown.size() + 1), static_cast<int>(l.raw.size()) + 1, Severity::kError,
          "bad-value", msg::CheckBadValue(KeyName(*near), msg::CheckPatternFileForm(near->high)), zrkmake,
          msg::CheckFixAssign(KeyName(*near), kPatternFileExample));
      return;
    }
    std::string message = msg::CheckUnknownKey(shown);
    std::string fix = msg::kCheckFixListedKey;
    if (near) {
      std::string suggestion =
          std::string(character ? text.substr(0, from) : "") + std::string(KeyName(*near));
      if (near->id == KeyId::kFileName) suggestion += std::string(written.substr(bare.size()));
      message = msg::CheckUnknownKeyNear(shown, suggestion);
      // Desiner and SetPalet look like typing mistakes and are not: say so.
      const bool own_spelling = near->id == KeyId::kDesiner || near->id == KeyId::kSetPalet ||
                                near->id == KeyId::kRetPalet;
      fix = own_spelling ? msg::CheckFixWriteOwnSpelling(suggestion) : msg::CheckFixWrite(suggestion);
    }
    Add(n, l.columns.empty() ? 1 : l.columns.front(),
        ValueColumn(l, std::max<std::size_t>(shown.size(), 1) - 1) + 1, Severity::kError, "unknown-key",
        message, zrkmake, fix);
    return;
  }
  const ScriptKey& key = *k.key;
  const std::size_t at = KeyPosition(key.family) + key.text.size();
  const std::string value(text.substr(std::min(at, text.size())));
  const int col = ValueColumn(l, at);
  const int end = static_cast<int>(l.raw.size()) + 1;
  const std::string name(KeyName(key));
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
    Add(n, col, end, Severity::kError, "value-range", msg::CheckValueRange(value, name, range), zrkmake,
        msg::CheckFixValueRange(name, range));
    return;
  }
  std::string form = msg::kCheckNumberForm;
  if (key.rule == KeyRule::kPlane) form = msg::CheckPlaneForm();
  if (key.rule == KeyRule::kPatternFile) form = msg::CheckPatternFileForm(key.high);
  // The fix gives a value that reads.
  Add(n, col, end, Severity::kError, "bad-value", msg::CheckBadValue(name, form), zrkmake,
      msg::CheckFixAssign(name, key.rule == KeyRule::kPlane          ? "B"
                                : key.rule == KeyRule::kPatternFile ? kPatternFileExample
                                                                    : "1"));
}

// Turns what the phases after the reader printed into diagnostics placed at the lines
// they are about.
void Checker::ExplainPrinted(const std::vector<std::string>& printed, const ResourceSet& set) {
  for (const std::string& bytes : printed) {
    std::optional<MessageMatch> m = MatchMessage(bytes);
    if (!m) {
      Add(0, 0, 0, Severity::kError, "message", msg::kCheckUnknownMessage, bytes, "");
      continue;
    }
    const MessageEntry& e = *m->entry;
    const std::string code(e.code);
    const Severity s = e.severity == MessageSeverity::kWarning ? Severity::kWarning : Severity::kError;
    auto number = [&](std::size_t i) { return i < m->args.size() ? std::atoi(m->args[i].c_str()) : 0; };
    int line = 0;
    std::string message = msg::CheckMeaning(e.english);
    std::string fix = msg::CheckMeaning(e.todo);
    if (code == "bad-extension" || code == "file-name-failed") {
      line = LineOf(KeyId::kFileName, 0, number(0));
      message = msg::CheckOfFile(m->args[0], m->args[1], message);
    } else if (code == "error-cant-open" || code == "cant-open") {
      const std::string& name = m->args[0];
      for (int f = 0; f < kMaxPatternFiles && line == 0; ++f) {
        if (FileNameText(set.PatternFile[f]) == name) line = LineOf(KeyId::kFileName, 0, f + 1);
      }
      if (line == 0) line = LineOf(KeyId::kSetPalet);
      message = msg::CheckCantOpenImage(name);
    } else if (code == "pattern1-not-set" || code == "no-free-position" || code == "band-too-narrow") {
      const int c = number(0);
      line =
          code == "band-too-narrow" ? std::max(LineOf(KeyId::kDispMinY, c), LineOf(KeyId::kDispMaxY, c)) : 0;
      if (line == 0) line = LineOf(KeyId::kPattern1, c);
      if (line == 0) line = LineOf(KeyId::kCharNo);
      message = msg::CheckOfChar(m->args[0], message);
      if (code == "band-too-narrow" && c >= 1 && c <= kMaxChars) {
        const CharRecord& r = set.Header.CharRecord[c - 1];
        message = msg::CheckBandTooNarrow(message, r.DispMinY, r.DispMaxY, r.SizeY, r.SizeY + 16);
      }
    } else if (code == "file-name-not-set") {
      for (int c = 1; c <= kMaxChars && line == 0; ++c) {
        line = std::max(LineOf(KeyId::kPattern1, c, number(0)), LineOf(KeyId::kPattern2, c, number(0)));
      }
      message = msg::CheckFileNameNotSet(m->args[0]);
    } else if (code == "size-x-differs" || code == "size-y-differs") {
      line = LineOf(KeyId::kPattern2, number(0));
      message = msg::CheckOfChar(m->args[0], message);
    } else if (code == "disp-y-out-of-range") {
      line = LineOf(KeyId::kDispY, number(0));
      if (line == 0) line = LineOf(KeyId::kDispX, number(0));
      message = msg::CheckOfChar(m->args[0], message);
    } else if (code == "chars-overlap") {
      const int j = number(0) - 1;
      line = LineOf(KeyId::kDispX, j + 1);
      message = msg::CheckCharsOverlap(m->args[0]);
      if (j >= 0 && j < kMaxChars) {
        const CharRecord& a = set.Header.CharRecord[j];
        for (int k = 0; k < std::min<int>(set.Header.CharNo, kMaxChars); ++k) {
          const CharRecord& b = set.Header.CharRecord[k];
          if (k == j) continue;
          const int x0 = std::max(a.DispX, b.DispX),
                    x1 = std::min(a.DispX + a.SizeX + 7, b.DispX + b.SizeX + 7);
          const int y0 = std::max(a.DispY, b.DispY), y1 = std::min(a.DispY + a.SizeY, b.DispY + b.SizeY);
          if (x0 < x1 && y0 < y1) {
            message = msg::CheckCharsOverlapIn(m->args[0], k + 1, x0, x1 - 1, y0, y1 - 1);
            break;
          }
        }
      }
    } else if (code == "time-too-small") {
      line = LineOf(KeyId::kTime);
    } else if (code == "char-no-missing") {
      line = LineOf(KeyId::kCharNo);
    } else if (code == "pattern-area-too-large") {
      std::map<int, std::int32_t> share;
      std::int32_t total = 0;
      for (int f = 0; f < kMaxPatternFiles; ++f) {
        const PatternFile& p = set.PatternFile[f];
        if (p.DataOffset < 0) continue;
        share[f] += BlockSize(p.Width, p.Height);
      }
      for (const ExtraBlock& x : set.ExtraBlocks) share[x.File] += BlockSize(x.Width, x.Height);
      std::vector<std::pair<std::string, std::int32_t>> shares;
      for (const auto& [f, bytes_of] : share) {
        total += bytes_of;
        shares.emplace_back(FileNameText(set.PatternFile[f]), bytes_of);
      }
      message = msg::CheckPatternAreaTooLarge(total, kPatternAreaLimit, shares);
    } else if (!m->args.empty() && (code == "image-too-large" || code == "image-empty")) {
      message = msg::CheckAboutSize(message, m->args[0], m->args[1]);
    } else if (!m->args.empty()) {
      message = msg::CheckAbout(message, m->args.front());
    }
    if (line > 0) {
      AddLine(line, s, code, message, bytes, fix);
    } else {
      Add(0, 0, 0, s, code, message, bytes, fix);
    }
  }
}

// The folder part of a path, "" when it has none.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool Exists(FileSystem& fs, const std::string& name) { return fs.OpenRead(name) != nullptr; }

void Checker::LookForImage(int line, std::string_view name) {
  const std::string folder = FolderOf(script_);
  if (folder.empty() || name.empty() || name.front() == '/' || name.front() == '\\' ||
      (name.size() > 1 && name[1] == ':')) {
    return;
  }
  const std::string here(name);
  const std::string beside = folder + here;
  const bool in_current = Exists(fs_, here);
  const bool next_to_script = Exists(fs_, beside);
  if (!in_current && next_to_script) {
    AddLine(line, Severity::kWarning, "image-beside-script", msg::CheckImageBesideScript(here, beside), "",
            msg::CheckFixImageBesideScript(folder));
  } else if (in_current && !next_to_script) {
    AddLine(line, Severity::kWarning, "image-not-beside-script", msg::CheckImageNotBesideScript(here), "",
            msg::kCheckFixImageNotBesideScript);
  }
}

void Checker::Pitfalls(const std::vector<std::uint8_t>& bytes, const ResourceSet& applied) {
  // Encoding.
  const bool bom = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
  const bool bom_reported = std::any_of(report_.diagnostics.begin(), report_.diagnostics.end(),
                                        [](const Diagnostic& d) { return d.code == "utf8-bom"; });
  if (bom && !bom_reported) {
    Add(1, 1, 4, Severity::kWarning, "utf8-bom", msg::kCheckBomInKey, "", msg::kCheckFixBom);
  }
  {
    std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (bom) all.remove_prefix(3);
    const bool non_ascii = std::any_of(all.begin(), all.end(), [](char b) { return (b & 0x80) != 0; });
    if (non_ascii && IsValidUtf8(all)) {
      int n = 1;
      for (const ScriptLine& l : lines_) {
        const auto it = std::find_if(l.raw.begin() + (n == 1 && bom ? 3 : 0), l.raw.end(),
                                     [](char c) { return (c & 0x80) != 0; });
        if (it != l.raw.end()) {
          const int col = static_cast<int>(it - l.raw.begin()) + 1;
          Add(n, col, col + 1, Severity::kWarning, "utf8-script", msg::kCheckUtf8Script, "",
              msg::kCheckFixUtf8Script);
          break;
        }
        ++n;
      }
    }
  }
  if (!lines_.empty() && !lines_.back().ended && !lines_.back().text.empty()) {
    AddLine(static_cast<int>(lines_.size()), Severity::kWarning, "no-final-newline", msg::kCheckNoFinalNewline,
            "", msg::kCheckFixNoFinalNewline);
  }
  std::set<int> used_files;
  for (int j = 0; j < std::min<int>(applied.Header.CharNo, kMaxChars); ++j) {
    used_files.insert(applied.PatternPair[j].Pattern1);
    used_files.insert(applied.PatternPair[j].Pattern2 < 0 ? applied.PatternPair[j].Pattern1
                                                          : applied.PatternPair[j].Pattern2);
  }
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const ScriptLine& l = lines_[i];
    const int n = static_cast<int>(i + 1);
    if (!l.ended || l.too_long) continue;
    const LineKey k = KeyOfLine(l.text);
    if (!k.key) continue;
    const ScriptKey& key = *k.key;
    const std::size_t at = KeyPosition(key.family) + key.text.size();
    const std::string_view value = std::string_view(l.text).substr(std::min(at, l.text.size()));
    // Case: the reader ignores it, people reading the script may not.
    const std::size_t written_at = KeyPosition(key.family);
    if (l.text.compare(written_at, key.text.size(), key.text) != 0) {
      const int from = ValueColumn(l, written_at);
      Add(n, from, ValueColumn(l, at - 1) + 1, Severity::kWarning, "key-case",
          msg::CheckKeyCase(l.text.substr(written_at, KeyName(key).size()), KeyName(key)), "",
          msg::CheckFixWrite(KeyName(key)));
    }
    if (key.rule == KeyRule::kText) {
      const HeaderField& field = HeaderFields()[static_cast<std::size_t>(key.field_index)];
      // The value as written: from the byte after '=' to the comment or the line's end.
      const std::size_t eq = static_cast<std::size_t>(ValueColumn(l, at - 1));
      std::string written = l.raw.substr(std::min(eq, l.raw.size()));
      written = written.substr(0, written.find(';'));
      while (!written.empty() &&
             (written.back() == ' ' || written.back() == '\t' || written.back() == '\r')) {
        written.pop_back();
      }
      std::size_t lead = 0;
      while (lead < written.size() && (written[lead] == ' ' || written[lead] == '\t')) ++lead;
      written = written.substr(lead);
      if (written.find_first_of(" \t") != std::string::npos) {
        AddLine(n, Severity::kWarning, "blanks-dropped", msg::CheckBlanksDropped(KeyName(key), value), "",
                msg::kCheckFixBlanksDropped);
      }
      if (value.size() > field.count) {
        const int col = ValueColumn(l, at + field.count);
        Add(n, col, static_cast<int>(l.raw.size()) + 1, Severity::kWarning, "text-too-long",
            msg::CheckTextTooLong(KeyName(key), value.size(), field.count), "",
            msg::CheckFixTextTooLong(field.count));
      }
    }
    if (key.rule == KeyRule::kPaletteOrMag && !value.empty()) {
      const char c = Lower(static_cast<unsigned char>(value.front()));
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
      if (hex && value.find('.') != std::string_view::npos && value.find(',') == std::string_view::npos) {
        Add(n, ValueColumn(l, at), static_cast<int>(l.raw.size()) + 1, Severity::kWarning, "palette-name-hex",
            msg::CheckPaletteNameHex(value), "", msg::CheckFixPaletteNameHex(value));
      }
      if (!hex && !value.empty()) LookForImage(n, value);
    }
    if (key.rule == KeyRule::kCapped) {
      const long v = std::atol(std::string(value).c_str());
      if (v > key.high && v <= 32767) {
        Add(n, ValueColumn(l, at), static_cast<int>(l.raw.size()) + 1, Severity::kWarning, "value-capped",
            msg::CheckValueCapped(v, KeyName(key), key.high), "", msg::CheckFixValueCapped(key.low, key.high));
      }
    }
    if (key.rule == KeyRule::kFileName) {
      const int file_no = std::atoi(std::string(l.text.substr(8)).c_str());
      if (file_no >= 1 && file_no <= kMaxPatternFiles && LineOf(KeyId::kFileName, 0, file_no) == n) {
        const std::string_view name = FileNameText(applied.PatternFile[file_no - 1]);
        if (!name.empty()) LookForImage(n, name);
        if (!name.empty() && !used_files.count(file_no - 1)) {
          AddLine(n, Severity::kWarning, "unused-file", msg::CheckUnusedFile(file_no, name), "",
                  msg::kCheckFixUnusedFile);
        }
      }
    }
  }
  for (int j = 0; j < std::min<int>(applied.Header.CharNo, kMaxChars); ++j) {
    if (applied.Header.CharRecord[j].DispX >= 0) continue;
    const int line = LineOf(KeyId::kPattern1, j + 1);
    const std::string m = msg::CheckRandomPosition(j + 1);
    if (line > 0) {
      AddLine(line, Severity::kNote, "random-position", m, "", msg::kCheckFixRandomPosition);
    } else {
      Add(0, 0, 0, Severity::kNote, "random-position", m, "", msg::kCheckFixRandomPosition);
    }
  }
}

// Whether the pixel data of the MAG file `bytes` hold a colour number 8..15, which the
// three planes of a pattern block cannot keep.
bool MagUsesHighColours(const std::vector<std::uint8_t>& bytes) {
  MagHeader header;
  const std::uint64_t at = FindMagHeader(bytes, header);
  const std::uint64_t start = static_cast<std::uint32_t>(at + header.PixelOffset);
  if (start >= bytes.size()) return false;
  const std::uint64_t end = std::min<std::uint64_t>(bytes.size(), start + header.PixelSize);
  for (std::uint64_t i = start; i < end; ++i) {
    if (bytes[i] & 0x88) return true;
  }
  return false;
}

void Checker::LayoutPitfalls(const ResourceSet& applied, const ResourceSet& built) {
  std::set<int> used;
  for (int j = 0; j < std::min<int>(built.Header.CharNo, kMaxChars); ++j) {
    for (int f : {built.PatternPair[j].Pattern1, built.PatternPair[j].Pattern2}) {
      if (f >= 0 && f < kMaxPatternFiles) used.insert(f);
    }
  }
  for (int f : used) {
    const std::string name(FileNameText(built.PatternFile[f]));
    const int line = LineOf(KeyId::kFileName, 0, f + 1);
    std::vector<std::uint8_t> bytes;
    if (line == 0 || ImageKindOf(name) != ImageKind::kMag) continue;
    if (ReadFile(fs_, name, std::size_t{1} << 22, bytes) != ReadStatus::kOk || !MagUsesHighColours(bytes)) continue;
    AddLine(line, Severity::kWarning, "high-colours", msg::CheckHighColours(f + 1, name), "",
            msg::kCheckFixHighColours);
  }
  for (int j = 0; j < std::min<int>(built.Header.CharNo, kMaxChars); ++j) {
    const CharRecord& given = applied.Header.CharRecord[j];
    const CharRecord& made = built.Header.CharRecord[j];
    for (const auto& [id, script_value, probed] : {std::tuple{KeyId::kSizeX, given.SizeX, made.SizeX},
                                                   std::tuple{KeyId::kSizeY, given.SizeY, made.SizeY}}) {
      // The value is the one the set holds, so the line is the one that gave it.
      const int line = LineOf(id, j + 1, 0, true);
      if (line == 0 || script_value == probed) continue;
      AddLine(line, Severity::kWarning, "size-replaced",
              msg::CheckSizeReplaced(j + 1, KeyName(KeyOf(id)), script_value, probed), "",
              msg::kCheckFixSizeReplaced);
    }
  }
  for (const ExtraBlock& extra : built.ExtraBlocks) {
    const PatternFile& f = built.PatternFile[extra.File];
    const int line = LineOf(KeyId::kFileName, 0, extra.File + 1);
    const std::string m =
        msg::CheckFileTwoSizes(extra.File + 1, FileNameText(f), f.Width, f.Height, extra.Width, extra.Height);
    if (line > 0) {
      AddLine(line, Severity::kWarning, "file-two-sizes", m, "", msg::kCheckFixFileTwoSizes);
    } else {
      Add(0, 0, 0, Severity::kWarning, "file-two-sizes", m, "", msg::kCheckFixFileTwoSizes);
    }
  }
}

CheckReport Checker::Run(std::optional<std::uint16_t> seed) {
  std::vector<std::uint8_t> bytes;
  const ReadStatus read = ReadFile(fs_, script_, std::size_t{1} << 26, bytes);
  ReadOnlyFileSystem dry(fs_);
  RecordingConsole compile_console;
  ResourceSet compiled;
  InitResourceSet(compiled);
  CRandom random(seed.value_or(0));
  bool compiled_ok = false;
  if (!seed) {
    compile_console.printed.push_back(zrk::msg::BadSourceDateEpoch());
  } else {
    compiled_ok = CompileScript(compiled, script_, random, dry, compile_console) == 0;
  }
  report_.compiles = compiled_ok;
  if (read != ReadStatus::kOk) {
    ExplainPrinted(compile_console.printed, compiled);
    if (report_.diagnostics.empty()) {
      Add(0, 0, 0, Severity::kError, "script-cant-open", msg::kCheckScriptCantRead, "", msg::kCheckFixScriptCantRead);
    }
    return std::move(report_);
  }
  lines_ = SplitLines(bytes);
  for (const ScriptLine& l : lines_) report_.lines.push_back(l.raw);

  // Every line applied on its own, in order, as the reader applies them.
  ResourceSet applied;
  InitResourceSet(applied);
  int first_bad = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const ScriptLine& l = lines_[i];
    const int n = static_cast<int>(i + 1);
    if (l.too_long) {
      if (first_bad == 0) first_bad = n;
      refused_.insert(n);
      ExplainLineError(n, -1, {});
      continue;
    }
    if (!l.ended || l.text.empty()) continue;
    std::string_view text(l.text);
    text = text.substr(0, text.find('\0'));
    RecordingConsole line_console;
    const std::int16_t result = ApplyScriptLine(applied, text, dry, line_console);
    if (result != 0) {
      if (first_bad == 0) first_bad = n;
      refused_.insert(n);
      ExplainLineError(n, result, line_console.printed);
    }
  }
  const ResourceSet* built = &compiled;
  ResourceSet rest = applied;
  if (!seed) {
    ExplainPrinted(compile_console.printed, compiled);
  } else if (first_bad == 0) {
    // The script reads; what the later phases printed is the compile's own account.
    ExplainPrinted(compile_console.printed, compiled);
  } else {
    // The compile stopped at the first bad line; the later phases are run on what the
    // good lines made, so that their problems show in this run too.
    RecordingConsole later;
    CRandom again(seed.value_or(0));
    BuildResourceFile(rest, script_, again, dry, later);
    ExplainPrinted(later.printed, rest);
    built = &rest;
  }
  if (seed) LayoutPitfalls(applied, *built);
  // Of a last line without a line feed the compile knows nothing; it is read here as the
  // compile would have read it with one, so that its mistakes show too.
  Pitfalls(bytes, applied);
  // The compile's own errors stay first, in its order; the notes and warnings of check
  // follow them sorted by line.
  const std::string first_error = compile_console.printed.empty() ? "" : compile_console.printed.back();
  auto& all = report_.diagnostics;
  const auto own =
      std::stable_partition(all.begin(), all.end(), [](const Diagnostic& d) { return !d.zrkmake.empty(); });
  std::stable_sort(own, all.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return static_cast<unsigned>(a.line - 1) < static_cast<unsigned>(b.line - 1);
  });
  if (!compiled_ok && std::none_of(report_.diagnostics.begin(), report_.diagnostics.end(),
                                   [](const Diagnostic& d) { return d.severity == Severity::kError; })) {
    // Never clean when the compile fails.
    Add(0, 0, 0, Severity::kError, "compile-failed", msg::kCheckCompileFails, first_error, "");
  }
  return std::move(report_);
}

}  // namespace

const char* SeverityName(Severity s) {
  switch (s) {
    case Severity::kError:
      return "error";
    case Severity::kWarning:
      return "warning";
    case Severity::kNote:
      return "note";
  }
  return "error";
}

CheckReport CheckScript(const std::string& script, FileSystem& fs, std::optional<std::uint16_t> seed) {
  return Checker(script, fs).Run(seed);
}

}  // namespace zrk::tool
