// The parts of the script check and what they share: the lines pass (the lexical pass the
// compile's reader makes, every line applied on its own), and the parts that look at what
// it found: keys, values, files, placement and the pattern area.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"
#include "base/header_layout.h"
#include "base/resource_set.h"
#include "script/script_keywords.h"
#include "script/script_lexer.h"
#include "zrktool/commands/script_check.h"

namespace zrk::tool::check {

// Keeps each message the phases print as one piece.
class RecordingConsole final : public Console {
 public:
  void Out(std::string_view bytes) override { printed.emplace_back(bytes); }
  void Err(std::string_view bytes) override { printed.emplace_back(bytes); }
  std::vector<std::string> printed;
};

// A line that a later part may name: its number, stripped text, columns and bytes.
struct KeptLine {
  long long number = 0;
  std::string text;
  std::vector<int> columns;
  std::string raw;  // as written, up to kMaxShownBytes
  int length = 0;
  std::size_t begin = 0;  // the byte offset of its first byte in the script
};

// The lines that gave one key (for a character, a file number).
struct KeyLines {
  long long last = 0;     // the last line that names it
  long long applied = 0;  // the last one the reader took
};
using KeySlot = std::tuple<KeyId, int, int>;  // key, character (0 for a global key), file number

// The most bytes of a line kept for showing it.
inline constexpr std::size_t kMaxShownBytes = 4096;
// The most diagnostics a report holds; the rest are counted.
inline constexpr std::size_t kMaxDiagnostics = 200;

// What the parts share.
class Context {
 public:
  Context(const std::string& script_name, FileSystem& files, CheckReport& out)
      : script(script_name), fs(files), report(out) {}

  // Adds a diagnostic; `always` keeps it past the cap (the compile's own messages). Texts
  // taken from the script are decoded and their control characters written out.
  void Add(const KeptLine* line, int column, int end, Severity s, std::string code, std::string message,
           std::string zrkmake, std::string fix, bool always = false);
  // The whole of `line` marked, from its first byte that is not blank.
  void AddLine(const KeptLine* line, Severity s, std::string code, std::string message, std::string zrkmake,
               std::string fix, bool always = false);
  // The last line that names `slot` (with `applied_only`, the last one the reader took).
  const KeptLine* LineOf(KeyId id, int char_no = 0, int file_no = 0, bool applied_only = false) const;
  // The column of byte `at` of the stripped text, or just after the text's end.
  static int Column(const KeptLine& l, std::size_t at);
  // Remembers the line as the last one of its key.
  void Index(const KeptLine& line, KeySlot slot, bool applied);
  // Whether the file `name` exists, opening it at most once in the whole check: a file the
  // compile's phases read is known without another open.
  bool Exists(const std::string& name);

  const std::string& script;
  FileSystem& fs;
  CheckReport& report;
  std::map<KeySlot, KeyLines> keys;
  std::map<long long, KeptLine> kept;
  const ResourceSet* held = nullptr;  // the set whose files the phases read
  std::map<std::string, bool> exists;
  // A 0x1A before more lines, told once the files are looked at: where it stands, whether in a
  // comment, and how many lines it hides.
  struct EndMark {
    KeptLine line;
    int column = 0;
    bool in_comment = false;
    long long lines_after = 0;
  };
  std::optional<EndMark> end_mark;
  std::set<int> used_after_mark;  // the files (0-based) that a pattern line after the mark names
  std::vector<std::pair<int, std::string>> only_after_mark;  // those no line before it uses (1-based)
};

// The slot a stripped line's key fills; nothing for a line that names no key.
std::optional<KeySlot> SlotOf(std::string_view text);
// The key as a person names it: its text up to '='.
std::string_view KeyName(const ScriptKey& k);
// The position of the value of `key` in a stripped line.
std::size_t ValueAt(const ScriptKey& key);

// keys: why a line names no key, with the nearest key; a key in another case; a key given
// again.
// `own`: the line is the one the compile stops at (never left out).
void ExplainUnknownKey(Context& c, const KeptLine& l, const std::string& zrkmake, bool own);
void KeyCase(Context& c, const KeptLine& l, const ScriptKey& key);
void KeyGivenAgain(Context& c, const KeptLine& l, const ScriptKey& key, const KeyLines& before);

// values: why a value was refused (`char_no` the character the line's key names, or 0); the
// values the compile reads otherwise than written.
void ExplainRefusedValue(Context& c, const KeptLine& l, const ScriptKey& key, int char_no, std::int16_t result,
                         const std::string& zrkmake, bool own);
// `taken`: the reader applied the line (what it stored can be looked at).
void ValuePitfalls(Context& c, const KeptLine& l, const ScriptKey& key, const ResourceSet& applied,
                   int char_no, bool taken);

// files: names that cannot be opened (and the names of the folder they are near), images
// beside the script, unused files, colours a pattern cannot hold.
void LookForImage(Context& c, const KeptLine& l, std::string_view name);
std::string NearFileName(Context& c, const std::string& name);
void FilePitfalls(Context& c, const ResourceSet& applied, const ResourceSet& built);

// placement: characters past the screen's edges, positions drawn at random, seeds for which
// the drawn placement fails.
void PlacementPitfalls(Context& c, const ResourceSet& applied, const ResourceSet& built, bool built_ok);

// pattern area: sizes the patterns replace, files laid out at two sizes.
void PatternAreaPitfalls(Context& c, const ResourceSet& applied, const ResourceSet& built);

// What the phases printed, as diagnostics at the lines they are about.
void ExplainPrinted(Context& c, const std::vector<std::string>& printed, const ResourceSet& set);

}  // namespace zrk::tool::check
