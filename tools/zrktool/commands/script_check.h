// Every problem of a script found in one run: the compile's own phases run in memory over a
// console that keeps what they print (nothing is written), each line of the script applied
// on its own so that every bad line is named, and the common mistakes the compile passes
// over in silence, all as diagnostics with their place in the script.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "base/file_system.h"

namespace zrk::tool {

enum class Severity { kError, kWarning, kNote };

// One problem. Lines are 1-based; columns are 1-based byte positions within the line as the
// file holds it (carriage returns included), end_column one past the last byte marked. A
// problem of the script as a whole has line 0 and column 0.
struct Diagnostic {
  int line = 0;
  int column = 0;
  int end_column = 0;
  Severity severity = Severity::kError;
  std::string code;
  std::string message;  // English
  std::string zrkmake;  // the exact bytes the compile prints for it (CP932); empty for check's own
  std::string fix;      // what to do, in English
};

struct CheckReport {
  std::vector<Diagnostic> diagnostics;  // the compile's own first, in its order
  // The lines the diagnostics name, as the file holds them (the first 4096 bytes of each).
  std::map<int, std::string> lines;
  bool compiles = false;  // whether the compile succeeds
  bool utf8 = false;      // the script is UTF-8, so its lines show as UTF-8, not as CP932
  // The script is UTF-16, so its lines show decoded from it; the byte order.
  enum class Utf16 { kNo, kLittleEndian, kBigEndian } utf16 = Utf16::kNo;
  // Of a UTF-16 script, the lines that begin at an odd byte offset (their first byte is the
  // other half of the line feed before them).
  std::set<int> odd_lines;
  // The diagnostics left out past the first kMaxDiagnostics, by severity.
  std::array<int, 3> omitted{};
};


// Checks `script` as zrkmake would compile it with the random seed `seed` (nothing when
// SOURCE_DATE_EPOCH is set but invalid). Files are only read.
CheckReport CheckScript(const std::string& script, FileSystem& fs, std::optional<std::uint16_t> seed);

const char* SeverityName(Severity s);

}  // namespace zrk::tool
