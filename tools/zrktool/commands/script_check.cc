// The script check: the lines pass over the script, cut by the reader's own lexer and each
// line applied on its own as the compile applies it; the compile's verdict taken from the
// same pass; then the parts that look at what the lines gave.
#include "zrktool/commands/script_check.h"

#include <algorithm>
#include <cstdint>
#include <vector>
#include <memory>
#include <string_view>

#include "base/console_text.h"  // IsUtf8
#include "base/message_catalogue.h"
#include "base/messages.h"
#include "base/random_source.h"
#include "base/stable_order.h"
#include "pipeline/driver.h"
#include "zrktool/commands/script_check_parts.h"
#include "zrktool/text/name_text.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace check {

void Context::Add(const KeptLine* line, int column, int end, Severity s, std::string code,
                  std::string message, std::string zrkmake, std::string fix, bool always) {
  if (!always && report.diagnostics.size() >= kMaxDiagnostics) {
    ++report.omitted[static_cast<int>(s)];
    return;
  }
  const int n = line ? static_cast<int>(line->number) : 0;
  if (line) report.lines.emplace(n, line->raw);
  if (line && report.utf16 != CheckReport::Utf16::kNo && line->begin % 2 == 1) report.odd_lines.insert(n);
  // Bytes of the script in English text: decoded as what they are, controls written out.
  std::string shown = ShownName(message);
  std::string shown_fix = ShownName(fix);
  report.diagnostics.push_back({n, line ? column : 0, line ? end : 0, s, std::move(code), std::move(shown),
                                std::move(zrkmake), std::move(shown_fix)});
}

void Context::AddLine(const KeptLine* l, Severity s, std::string code, std::string message,
                      std::string zrkmake, std::string fix, bool always) {
  const int from = !l || l->columns.empty() ? 1 : l->columns.front();
  const int to = !l || l->columns.empty() ? 1 : l->columns.back() + 1;
  Add(l, from, to, s, std::move(code), std::move(message), std::move(zrkmake), std::move(fix), always);
}

int Context::Column(const KeptLine& l, std::size_t at) {
  return at < l.columns.size() ? l.columns[at] : (l.columns.empty() ? 1 : l.columns.back() + 1);
}

const KeptLine* Context::LineOf(KeyId id, int char_no, int file_no, bool applied_only) const {
  const auto it = keys.find({id, char_no, file_no});
  if (it == keys.end()) return nullptr;
  const auto line = kept.find(applied_only ? it->second.applied : it->second.last);
  return line == kept.end() ? nullptr : &line->second;
}

void Context::Index(const KeptLine& line, KeySlot slot, bool applied) {
  KeyLines& k = keys[slot];
  const KeyLines before = k;
  k.last = line.number;
  if (applied) k.applied = line.number;
  kept[line.number] = line;
  // Only the lines a key still names are kept, so that a huge script costs little.
  for (long long old : {before.last, before.applied}) {
    if (old != 0 && old != k.last && old != k.applied) kept.erase(old);
  }
}

bool Context::Exists(const std::string& name) {
  if (held) {
    for (const HeldFile& f : held->HeldFiles) {
      if (f.Name == name || fs.SameFile(f.Name, name)) return true;
    }
  }
  const auto it = exists.find(name);
  if (it != exists.end()) return it->second;
  return exists[name] = fs.Exists(name);
}

// The key as a person names it: its text up to '='.
std::string_view KeyName(const ScriptKey& k) { return k.text.substr(0, k.text.find('=')); }

std::size_t ValueAt(const ScriptKey& key) { return KeyPosition(key.family) + key.text.size(); }

std::optional<KeySlot> SlotOf(std::string_view text) {
  const LineKey k = FindLineKey(text);
  if (!k.key) return std::nullopt;
  int file_no = 0;
  if (k.key->rule == KeyRule::kFileName) {
    file_no = std::atoi(std::string(text.substr(std::min<std::size_t>(8, text.size()))).c_str());
  }
  return KeySlot{k.key->id, k.key->family == KeyFamily::kCharacter ? k.char_no : 0, file_no};
}

}  // namespace check

namespace {

using check::Context;
using check::KeptLine;

// Whether a carriage return alone joins text to the line: kept bytes after it, or, in a
// comment, written bytes after it that the comment swallows (a script with CR-only line ends).
bool LoneCrJoinsText(const LexedLine& lexed, const KeptLine& l) {
  if (!l.columns.empty() && l.columns.back() > lexed.lone_cr_column) return true;
  if (lexed.comment_column == 0 || lexed.comment_column > lexed.lone_cr_column) return false;
  const std::string_view after = std::string_view(l.raw).substr(
      std::min(static_cast<std::size_t>(lexed.lone_cr_column), l.raw.size()));
  return after.find_first_not_of(" \t\r") != std::string_view::npos;
}

// Reads through to the real files; writes go nowhere and always succeed.
class ReadOnlyFileSystem final : public FileSystem {
 public:
  explicit ReadOnlyFileSystem(FileSystem& real) : real_(real) {}
  std::unique_ptr<InputFile> OpenRead(const std::string& name) override { return real_.OpenRead(name); }
  std::unique_ptr<OutputFile> CreateReplacing(const std::string&) override {
    return std::make_unique<Sink>();
  }
  bool SameFile(const std::string& a, const std::string& b) override { return real_.SameFile(a, b); }
  std::string LastError() const override { return real_.LastError(); }
  std::vector<std::string> ListFolder(const std::string& folder) override { return real_.ListFolder(folder); }
  bool Exists(const std::string& name) override { return real_.Exists(name); }

 private:
  class Sink final : public OutputFile {
   public:
    bool Write(std::span<const std::uint8_t>) override { return true; }
    bool Commit() override { return true; }
  };
  FileSystem& real_;
};

// Whether the first line looks like UTF-16: a byte-order mark of UTF-16, or every other
// byte zero.
bool LooksUtf16(std::string_view first) {
  if (first.size() >= 2 &&
      ((first[0] == '\xFF' && first[1] == '\xFE') || (first[0] == '\xFE' && first[1] == '\xFF')))
    return true;
  const auto zeros = static_cast<std::size_t>(std::count(first.begin(), first.end(), '\0'));
  return first.size() >= 4 && zeros * 2 + 1 >= first.size();
}

// The byte order of a UTF-16 first line: its byte-order mark's, else that of its ASCII
// characters, whose zero byte comes second in little-endian order.
CheckReport::Utf16 Utf16Order(std::string_view first) {
  if (first.substr(0, 2) == "\xFE\xFF") return CheckReport::Utf16::kBigEndian;
  if (first.substr(0, 2) == "\xFF\xFE") return CheckReport::Utf16::kLittleEndian;
  std::size_t even_zeros = 0;
  for (std::size_t i = 0; i < first.size(); i += 2) even_zeros += first[i] == '\0';
  return even_zeros * 2 > first.size() / 2 ? CheckReport::Utf16::kBigEndian : CheckReport::Utf16::kLittleEndian;
}

// The lines pass: every line cut by the reader's lexer and applied on its own, in the order
// the reader applies them; the encoding, line-end and end-of-input pitfalls of the bytes.
class LinesPass {
 public:
  LinesPass(Context& c, ResourceSet& applied, FileSystem& fs) : c_(c), applied_(applied), fs_(fs) {}

  // Reads the script from `file`, once, as the lexer needs it.
  void Run(InputFile& file);
  bool read_error = false;

  long long first_bad = 0;                   // the line the compile stops at
  std::vector<std::string> compile_printed;  // what the compile prints there
  bool utf16 = false;

 private:
  void Line(const LexedLine& lexed, const KeptLine& l);
  void Refused(const KeptLine& l, std::string_view text, std::int16_t result, std::vector<std::string> printed);
  void Encoding(const KeptLine& l);
  void Ending(ScriptLexer& lexer, const KeptLine& last, bool ended);

  Context& c_;
  ResourceSet& applied_;
  FileSystem& fs_;
  bool bom_ = false;
  bool non_ascii_ = false;
  bool all_utf8_ = true;
  KeptLine first_;
  KeptLine first_non_ascii_;
  int first_non_ascii_column_ = 0;
};

void LinesPass::Run(InputFile& file) {
  // Line by line: a huge script costs the lines kept, not its size.
  ScriptLexer lexer(file);
  lexer.KeepRaw(check::kMaxShownBytes);
  LexedLine lexed;
  KeptLine last;
  bool any = false;
  bool last_ended = false;
  while (lexer.Next(lexed, false)) {
    const std::string_view raw(lexed.raw);
    KeptLine l{lexed.number, lexed.text, lexed.columns, lexed.raw, lexed.length, lexed.begin};
    if (lexed.number == 1) {
      bom_ = raw.substr(0, 3) == "\xEF\xBB\xBF";
      utf16 = LooksUtf16(raw);
      if (utf16) c_.report.utf16 = Utf16Order(raw);
      first_ = l;
    }
    Encoding(l);
    // Of a UTF-16 script only the line the compile stops at is told.
    if (!utf16 || first_bad == 0) Line(lexed, l);
    any = true;
    last_ended = lexed.ended;
    last = std::move(l);
  }
  read_error = lexer.end() == LexEnd::kReadError;
  if (utf16) return;
  if (non_ascii_ && all_utf8_) {
    c_.report.utf8 = true;
    c_.Add(&first_non_ascii_, first_non_ascii_column_, first_non_ascii_column_ + 1, Severity::kWarning,
           "utf8-script", msg::kCheckUtf8Script, "", msg::kCheckFixUtf8Script);
  }
  if (bom_ && std::none_of(c_.report.diagnostics.begin(), c_.report.diagnostics.end(),
                           [](const Diagnostic& d) { return d.code == "utf8-bom"; })) {
    c_.Add(&first_, 1, 4, Severity::kWarning, "utf8-bom", msg::kCheckBomInKey, "", msg::kCheckFixBom);
  }
  if (any || lexer.end() == LexEnd::kMark) Ending(lexer, last, last_ended);
}

void LinesPass::Encoding(const KeptLine& l) {
  std::string_view raw(l.raw);
  const std::size_t skip = l.number == 1 && bom_ ? 3 : 0;
  raw.remove_prefix(std::min(skip, raw.size()));
  if (!non_ascii_) {
    const auto it = std::find_if(raw.begin(), raw.end(), [](char b) { return (b & 0x80) != 0; });
    if (it != raw.end()) {
      non_ascii_ = true;
      first_non_ascii_ = l;
      first_non_ascii_column_ = static_cast<int>(it - raw.begin() + skip) + 1;
    }
  }
  if (all_utf8_ && !IsUtf8(raw)) all_utf8_ = false;
}

void LinesPass::Line(const LexedLine& lexed, const KeptLine& l) {
  if (lexed.too_long) {
    if (first_bad == 0) {
      first_bad = l.number;
      compile_printed = {zrk::msg::LineTooLong(c_.script, l.number)};
    }
    c_.Add(&l, lexed.too_long_column, l.length + 1, Severity::kError, "line-too-long",
           msg::CheckLineTooLong(static_cast<int>(kMaxLineLength)),
           zrk::msg::LineTooLong(c_.script, l.number), msg::kCheckFixLineTooLong, first_bad == l.number);
    return;
  }
  // In UTF-16 a carriage return's zero byte stands between it and the line feed.
  if (!utf16 && lexed.lone_cr_column > 0 && LoneCrJoinsText(lexed, l)) {
    c_.Add(&l, lexed.lone_cr_column, lexed.lone_cr_column + 1, Severity::kWarning, "cr-line-end",
           msg::kCheckCrLineEnd, "", msg::kCheckFixCrLineEnd);
  }
  // The text as the reader applies it (up to a zero byte), of a line that ended.
  const std::optional<std::string_view> applied_text = AppliedText(lexed);
  if (!applied_text) return;
  const std::string_view text = *applied_text;
  check::RecordingConsole line_console;
  const std::int16_t result = ApplyScriptLine(applied_, text, fs_, line_console);
  const std::optional<check::KeySlot> slot = check::SlotOf(text);
  if (result != 0) Refused(l, text, result, std::move(line_console.printed));
  if (!slot || utf16) return;
  const check::KeyLines before = c_.keys[*slot];
  c_.Index(l, *slot, result == 0);
  const ScriptKey& key = *FindLineKey(text).key;
  check::KeyCase(c_, l, key);
  if (result == 0 && before.applied != 0) check::KeyGivenAgain(c_, l, key, before);
  check::ValuePitfalls(c_, l, key, applied_, std::get<1>(*slot), result == 0);
}

// Explains why line `l` (`text` as the reader applied it) was not applied; `printed` is what
// the reader printed for it.
void LinesPass::Refused(const KeptLine& l, std::string_view text, std::int16_t result,
                        std::vector<std::string> printed) {
  const bool compile_stops = first_bad == 0;
  printed.push_back(result == -2 ? zrk::msg::ValueError(c_.script, l.number)
                                 : zrk::msg::SyntaxError(c_.script, l.number));
  std::string zrkmake;
  for (const std::string& p : printed) zrkmake += p;
  if (compile_stops) {
    first_bad = l.number;
    compile_printed = printed;
  }
  if (utf16) {
    c_.AddLine(&l, Severity::kError, "utf16-script", msg::kCheckUtf16Script, zrkmake,
               msg::kCheckFixUtf16Script, true);
    return;
  }
  const std::size_t before = c_.report.diagnostics.size();
  const LineKey k = FindLineKey(text);
  // A message of the reader's own (a palette, a MAG file) says most.
  std::optional<MessageMatch> m = printed.size() > 1 ? MatchMessage(printed.front()) : std::nullopt;
  if (m && m->entry->code == std::string_view("palette-count")) {
    c_.Add(&l, Context::Column(l, k.key ? k.key->text.size() : 0), l.length + 1, Severity::kError,
           "palette-count", msg::CheckPaletteCount(k.key ? check::KeyName(*k.key) : ""), zrkmake,
           msg::CheckMeaning(m->entry->todo), compile_stops);
  } else if (m) {
    std::string what = msg::CheckMeaning(m->entry->english);
    if (m->entry->code == std::string_view("cant-open") && !m->args.empty()) {
      what = msg::CheckCantOpenPaletteMag(m->args.front());
      const std::string near = check::NearFileName(c_, m->args.front());
      if (!near.empty()) what = msg::CheckDidYouMean(what, near);
    } else if (!m->args.empty()) {
      what = msg::CheckAbout(what, m->args.front());
    }
    c_.AddLine(&l, Severity::kError, std::string(m->entry->code), what, zrkmake, msg::CheckMeaning(m->entry->todo),
               compile_stops);
  } else if (l.number == 1 && text.substr(0, 3) == "\xEF\xBB\xBF") {
    c_.Add(&l, 1, 4, Severity::kError, "utf8-bom", msg::kCheckBomFirstKey, zrkmake, msg::kCheckFixBom,
           compile_stops);
  } else if (!k.key) {
    check::ExplainUnknownKey(c_, l, zrkmake, compile_stops);
  } else {
    check::ExplainRefusedValue(c_, l, *k.key, k.char_no, result, zrkmake, compile_stops);
  }
  // The compile's own error is never left out.
  if (compile_stops && c_.report.diagnostics.size() == before) {
    c_.AddLine(&l, Severity::kError, "compile-failed", msg::kCheckCompileFails, zrkmake, "", true);
  }
}

void LinesPass::Ending(ScriptLexer& lexer, const KeptLine& last, bool ended) {
  if (!ended && !last.text.empty()) {
    c_.AddLine(&last, Severity::kWarning, "no-final-newline", msg::kCheckNoFinalNewline, "",
               msg::kCheckFixNoFinalNewline);
  }
  if (lexer.end() != LexEnd::kMark) return;
  const long long mark_line = lexer.mark_line();
  const int mark_column = lexer.mark_column();
  // The files the lines after the mark would give characters, had the compile read them.
  ResourceSet after;
  InitResourceSet(after);
  const long long lines_after = lexer.LinesAfterMark([&](std::string_view text) {
    const LineKey k = FindLineKey(text);
    if (!k.key || k.key->rule != KeyRule::kPatternFile || k.bad_char_no) return;
    check::RecordingConsole quiet;
    if (ApplyScriptLine(after, text, fs_, quiet) != 0) return;
    const PatternPair& p = after.PatternPair[k.char_no - 1];
    c_.used_after_mark.insert(k.key->id == KeyId::kPattern1 ? p.Pattern1 : p.Pattern2);
  });
  if (lines_after == 0) return;
  const KeptLine at_mark = last.number == mark_line ? last : KeptLine{mark_line, "", {}, "", 0};
  // The bytes of the mark's line before it are all of that line the compile sees.
  const bool in_comment = last.number == mark_line && last.raw.find(';') != std::string::npos;
  c_.end_mark = Context::EndMark{at_mark, mark_column, in_comment, lines_after};
}

// The 0x1A before more lines, with the files that only those lines use.
void TellEndMark(Context& c) {
  if (!c.end_mark) return;
  const Context::EndMark& m = *c.end_mark;
  std::string message = msg::CheckEndMark(m.in_comment, m.lines_after);
  if (!c.only_after_mark.empty()) message = msg::CheckEndMarkHidesUses(message, c.only_after_mark);
  c.Add(&m.line, m.column, m.column + 1, Severity::kWarning, "end-mark", message, "", msg::kCheckFixEndMark);
}

// The pass of a whole check.
class Checker {
 public:
  Checker(const std::string& script, FileSystem& fs) : dry_(fs), c_(script, dry_, report_) {}

  CheckReport Run(std::optional<std::uint16_t> seed);

 private:
  void Order(bool compiled_ok, const std::string& first_error);

  ReadOnlyFileSystem dry_;
  CheckReport report_;
  Context c_;
};

CheckReport Checker::Run(std::optional<std::uint16_t> seed) {
  // The script is read once, here, by the lexer; the compile's verdict comes from that pass.
  const std::unique_ptr<InputFile> file = dry_.OpenRead(c_.script);
  ResourceSet applied;
  InitResourceSet(applied);
  if (!file) {
    const std::string reason = dry_.LastError();
    std::vector<std::string> printed = {seed ? zrk::msg::ScriptCantOpen(c_.script)
                                             : zrk::msg::BadSourceDateEpoch()};
    check::ExplainPrinted(c_, printed, applied);
    for (Diagnostic& d : report_.diagnostics) {
      if (d.code == "script-cant-open") d.message = msg::CheckScriptCantOpen(d.message, c_.script, reason);
    }
    Order(false, printed.back());
    return std::move(report_);
  }
  LinesPass lines(c_, applied, dry_);
  lines.Run(*file);
  if (lines.read_error && lines.first_bad == 0) {
    lines.first_bad = -1;
    lines.compile_printed = {zrk::msg::ErrorCantRead(c_.script)};
  }
  // The compile's verdict: it stops where the pass found the first refused line; otherwise
  // its later phases run on what the lines gave.
  ResourceSet compiled = applied;
  CRandom random(seed.value_or(0));
  check::RecordingConsole compile_console;
  bool compiled_ok = false;
  if (!seed) {
    compile_console.printed = {zrk::msg::BadSourceDateEpoch()};
  } else if (lines.first_bad != 0) {
    compile_console.printed = lines.compile_printed;
  } else {
    compiled_ok = BuildResourceFile(compiled, c_.script, random, dry_, compile_console) == 0;
  }
  report_.compiles = compiled_ok;
  if (lines.utf16) {
    Order(compiled_ok, compile_console.printed.back());
    return std::move(report_);
  }
  const ResourceSet* built = &compiled;
  ResourceSet rest = applied;
  bool built_ok = compiled_ok;
  if (!seed || lines.first_bad <= 0) {
    check::ExplainPrinted(c_, compile_console.printed, compiled);
  } else {
    // The compile stopped at the first refused line; the later phases are run on what the
    // good lines made, so that their problems show in this run too.
    check::RecordingConsole later;
    CRandom again(*seed);
    built_ok = BuildResourceFile(rest, c_.script, again, dry_, later) == 0;
    check::ExplainPrinted(c_, later.printed, rest);
    built = &rest;
  }
  c_.held = built;
  if (seed) {
    check::FilePitfalls(c_, applied, *built);
    check::PatternAreaPitfalls(c_, applied, *built);
    check::PlacementPitfalls(c_, applied, *built, built_ok);
  }
  TellEndMark(c_);
  Order(compiled_ok, compile_console.printed.empty() ? "" : compile_console.printed.back());
  return std::move(report_);
}

// The compile's own messages first, in its order; the rest sorted by line, with what is
// about the whole script after the lines.
void Checker::Order(bool compiled_ok, const std::string& first_error) {
  auto& all = report_.diagnostics;
  const auto own =
      std::stable_partition(all.begin(), all.end(), [](const Diagnostic& d) { return !d.zrkmake.empty(); });
  std::vector<std::uint64_t> keys;
  for (auto it = own; it != all.end(); ++it) keys.push_back(static_cast<unsigned>(it->line - 1));
  SortByKeys(own, keys);
  if (!compiled_ok && std::none_of(all.begin(), all.end(),
                                   [](const Diagnostic& d) { return d.severity == Severity::kError; })) {
    // Never clean when the compile fails.
    c_.Add(nullptr, 0, 0, Severity::kError, "compile-failed", msg::kCheckCompileFails, first_error, "", true);
  }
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
  // Reached for a value outside the enumeration, which is then named as the gravest kind.
  return "error";
}

// The Checker keeps references to both arguments but lives just for this call, and the report it
// returns holds its own strings.
CheckReport CheckScript(const std::string& script, FileSystem& fs, std::optional<std::uint16_t> seed) {
  return Checker(script, fs).Run(seed);
}

}  // namespace zrk::tool
