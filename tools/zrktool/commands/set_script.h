// A set's script as convert --into changes it: which file numbers it uses, its palette and
// its effective SetPalet line, found by the compiler's own reading and keys; and the script
// with new FileNameN lines and a new SetPalet, every other byte as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"
#include "base/resource_set.h"

namespace zrk::tool {

// The largest script --into rewrites.
inline constexpr std::size_t kMaxSetScriptBytes = std::size_t{4} << 20;

struct SetScript {
  std::vector<std::uint8_t> bytes;  // the file as it is
  // The script's palette as zrkmake reads it (before the plane exchange), the default
  // palette when no SetPalet line is applied.
  std::array<std::uint16_t, 16> palette{};
  bool has_palette_line = false;
  // The names of the FileName lines by number (1..8 at 0..7), empty where none names one.
  std::array<std::string, kMaxPatternFiles> file_names;
  // Numbers named by a FileName line (whatever its name) or by a character's pattern.
  std::array<bool, kMaxPatternFiles> used{};
  // Where the effective SetPalet line lies (its bytes up to its line end).
  std::size_t palette_begin = 0;
  std::size_t palette_end = 0;
  // Where new lines go: after the last FileName line, else after the last line that ends in
  // a line feed (before a last line without one, which zrkmake never applies, and a 0x1A).
  std::size_t insert_at = 0;
  std::string line_end = "\n";   // CR LF when the script's first line ends so
  std::string separator = "=";   // " = " when its FileName (or SetPalet) lines are written so
};

// Reads the script `name` (at most kMaxSetScriptBytes) and what zrkmake makes of it.
// Returns the exit status after printing why (and, as UTF-8, what zrkmake says) when it
// cannot be read or zrkmake refuses it.
std::optional<int> ReadSetScript(std::string_view command, const std::string& name, FileSystem& fs,
                                 Console& console, SetScript& out);

// A new file line: its number (1..8) and name.
struct NewFileLine {
  int number = 0;
  std::string name;
};

// The script with `files` as new lines at insert_at and, when `palette` is given, the
// effective SetPalet line replaced by it (added after the new lines when there is none).
std::vector<std::uint8_t> EditedScript(const SetScript& script, const std::vector<NewFileLine>& files,
                                       const std::optional<std::array<std::uint16_t, 16>>& palette);

// Why a script cannot name the file `name` in a FileName line: a byte the reader drops or
// stops at (a blank, a TAB, ';', a line end, 0x1A, a zero byte), no name at all, or more
// bytes than the field keeps. Nothing when it can.
std::optional<std::string> ScriptNameFault(std::string_view name);

}  // namespace zrk::tool
