// The check command: the script's diagnostics in the form asked for, and the exit status.
#include "zrktool/commands/check_command.h"

#include <cstdlib>
#include <ctime>

#include "pipeline/driver.h"
#include "zrktool/io/command_line.h"
#include "base/console_text.h"
#include "base/utf8.h"
#include "zrktool/text/cp932_text.h"
#include "zrktool/text/name_text.h"
#include "zrktool/text/json_writer.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

// Checks one script and prints what was found in one of three forms. RunCheck settles the format
// and the seed, has CheckScript build the report, and passes it to CheckText for "text" and "gnu"
// or to CheckJson for "json". The printed form has no influence on the exit status, which comes
// from the severities in the report.
constexpr char kCommand[] = "check";

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  for (char c : bytes) {
    // A plain char may be signed, and a negative value would index outside kDigits. Byte 0x82
    // gives digits 8 and 2, so "82".
    const auto b = static_cast<unsigned char>(c);
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

// The compile's message as one line of UTF-8, its line breaks shown as " / " and the
// controls of the names in it written out.
std::string OneLine(std::string_view cp932) {
  std::string s = Cp932ToUtf8(cp932);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  for (std::size_t at; (at = s.find('\n')) != std::string::npos;) s.replace(at, 1, " / ");
  return EscapeControls(s, false);
}

// A script line as the terminal shows it (decoded, controls written out), with the columns
// of the marker moved to where the bytes `column` to `end_column` stand in it.
struct ShownLine {
  std::string text;
  int column = 1;
  int end_column = 1;
};

// One decoded piece of a line: the bytes it takes, its text and its width in terminal columns.
struct ShownPiece {
  std::size_t bytes = 1;
  std::string text;
  int width = 0;
};

// The line `raw` as `next` decodes it piece by piece from a byte offset, with the marker's
// columns moved from the bytes `column` to `end_column` to where those bytes stand.
template <typename Next>
ShownLine ShowDecoded(std::string_view raw, int column, int end_column, Next next) {
  ShownLine out;
  int width = 0;  // terminal columns so far
  auto mark = [&](std::size_t byte) {
    if (static_cast<int>(byte) + 1 <= column) out.column = width + 1;
    if (static_cast<int>(byte) + 1 <= end_column) out.end_column = width + 1;
  };
  for (std::size_t at = 0; at < raw.size();) {
    mark(at);
    const ShownPiece piece = next(at);
    out.text += piece.text;
    width += piece.width;
    at += piece.bytes;
  }
  mark(raw.size());
  if (end_column > static_cast<int>(raw.size()) + 1) out.end_column = width + 1 + (end_column - static_cast<int>(raw.size()) - 1);
  return out;
}

ShownLine ShowLine(std::string_view raw, bool utf8, int column, int end_column) {
  return ShowDecoded(raw, column, end_column, [&](std::size_t at) {
    ShownPiece piece;
    const auto b = static_cast<unsigned char>(raw[at]);
    if (utf8 && b >= 0x80) {
      const std::size_t n = Utf8SequenceLength(raw.substr(at));
      // A sequence the cut of a long line split shows as U+FFFD.
      piece.text = n == 0 ? std::string("\xEF\xBF\xBD") : EscapeControls(raw.substr(at, n), false);
      piece.bytes = std::max<std::size_t>(1, n);
      piece.width = piece.bytes >= 3 ? 2 : static_cast<int>(piece.text.size() > piece.bytes ? piece.text.size() : 1);
    } else if (!utf8 && b >= 0x80) {
      // A CP932 character takes as many columns as it has bytes.
      const auto trail = at + 1 < raw.size() ? static_cast<unsigned char>(raw[at + 1]) : 0;
      const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
      piece.bytes = lead && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC)) ? 2 : 1;
      piece.text = EscapeControls(Cp932ToUtf8(raw.substr(at, piece.bytes)), false);
      piece.width = static_cast<int>(piece.bytes);
    } else {
      piece.text = EscapeControls(std::string(1, static_cast<char>(b)), false);
      piece.width = static_cast<int>(piece.text.size());
    }
    return piece;
  });
}

// A line of a UTF-16 script, decoded from it as ShowLine shows the others. `odd`: the
// line's first byte is the other half of the line feed before it. That byte, a lone last
// byte, the byte-order mark and the carriage return before the line feed show as nothing.
ShownLine ShowUtf16Line(std::string_view raw, bool big_endian, bool odd, int column, int end_column) {
  const auto unit = [&](std::size_t at) -> char32_t {
    const auto first = static_cast<unsigned char>(raw[at]);
    const auto second = static_cast<unsigned char>(raw[at + 1]);
    return big_endian ? (first << 8) | second : (second << 8) | first;
  };
  return ShowDecoded(raw, column, end_column, [&](std::size_t at) {
    ShownPiece piece;
    if ((odd && at == 0) || at + 1 >= raw.size()) return piece;
    char32_t cp = unit(at);
    piece.bytes = 2;
    if (cp >= 0xD800 && cp <= 0xDBFF && at + 3 < raw.size() && unit(at + 2) >= 0xDC00 && unit(at + 2) <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
      piece.bytes = 4;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    const bool last = at + piece.bytes + 1 >= raw.size();
    if ((cp == 0xFEFF && at <= 1) || (cp == '\r' && last)) return piece;
    std::string utf8;
    AppendUtf8(cp, utf8);
    piece.text = EscapeControls(utf8, false);
    piece.width = cp >= 0x800                                    ? 2
                  : cp >= 0x80 && piece.text.size() == utf8.size() ? 1
                                                                   : static_cast<int>(piece.text.size());
    return piece;
  });
}

}  // namespace

std::string CheckText(const std::string& name, const CheckReport& report, bool with_lines) {
  std::string out;
  int counts[3] = {0, 0, 0};
  for (const Diagnostic& d : report.diagnostics) {
    ++counts[static_cast<int>(d.severity)];
    out += msg::CheckDiagnosticLine(ShownName(name), d.line, d.column, SeverityName(d.severity), d.message, d.code);
    if (!with_lines) continue;
    if (const auto line = report.lines.find(d.line); d.line > 0 && line != report.lines.end()) {
      std::string_view raw = line->second;
      ShownLine shown;
      if (report.utf16 != CheckReport::Utf16::kNo) {
        shown = ShowUtf16Line(raw, report.utf16 == CheckReport::Utf16::kBigEndian, report.odd_lines.count(d.line) > 0,
                              d.column, d.end_column);
      } else {
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        shown = ShowLine(raw, report.utf8, d.column, d.end_column);
      }
      out += msg::CheckSourceLine(shown.text);
      out += msg::CheckMarkerLine(shown.column, shown.end_column);
    }
    if (!d.zrkmake.empty()) out += msg::CheckZrkmakeLine(OneLine(d.zrkmake));
    if (!d.fix.empty()) out += msg::CheckFixLine(d.fix);
  }
  const auto& more = report.omitted;
  if (more[0] + more[1] + more[2] > 0) {
    out += msg::CheckOmitted(more[0], more[1], more[2]);
    for (int i = 0; i < 3; ++i) counts[i] += more[i];
  }
  if (with_lines) out += msg::CheckSummary(counts[0], counts[1], counts[2]);
  return out;
}

std::string CheckJson(const std::string& name, const CheckReport& report) {
  JsonWriter w;
  w.BeginObject();
  w.Member("schema", std::int64_t{kCheckSchemaVersion});
  w.Member("file", NameUtf8(name));
  w.MemberBool("compiles", report.compiles);
  w.Key("diagnostics");
  w.BeginArray();
  for (const Diagnostic& d : report.diagnostics) {
    w.BeginObject();
    w.Member("file", NameUtf8(name));
    w.Member("line", std::int64_t{d.line});
    w.Member("column", std::int64_t{d.column});
    w.Member("end_column", std::int64_t{d.end_column});
    w.Member("severity", SeverityName(d.severity));
    w.Member("code", d.code);
    w.Member("message", d.message);
    w.Member("zrkmake", Cp932ToUtf8(d.zrkmake));
    w.Member("zrkmake_cp932", Hex(d.zrkmake));
    w.Member("fix", d.fix);
    w.EndObject();
  }
  w.EndArray();
  w.Key("omitted");
  w.BeginObject();
  for (int i = 0; i < 3; ++i) w.Member(SeverityName(static_cast<Severity>(i)), std::int64_t{report.omitted[static_cast<std::size_t>(i)]});
  w.EndObject();
  w.EndObject();
  return w.Text();
}

int RunCheck(const std::vector<std::string>& args, FileSystem& fs, Console& console) {
  static constexpr OptionSpec kOptions[] = {{"--format", true}};
  ParsedArgs parsed;
  if (auto stop = ParseCommand({kCommand, kOptions, 1, msg::kOneScript, {}}, args, msg::CheckHelp(), parsed,
                               console)) {
    return *stop;
  }
  const std::string format = parsed.Value("--format", "text");
  if (format != "text" && format != "gnu" && format != "json") {
    console.Err(msg::BadOptionValue(kCommand, "--format", format, msg::kCheckFormats));
    return kExitUsage;
  }
  // The seed as zrkmake takes it, so that random positions are drawn alike.
  std::optional<std::uint16_t> seed;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    seed = ParseSourceDateEpoch(epoch);
  } else {
    // Without the variable the low 16 bits of the clock are the seed: a time of 65541 gives 5.
    seed = static_cast<std::uint16_t>(static_cast<std::uint64_t>(std::time(nullptr)) & 0xFFFF);
  }
  const std::string& script = parsed.positional[0];
  const CheckReport report = CheckScript(script, fs, seed);
  if (format == "json") {
    console.Out(CheckJson(script, report));
  } else {
    console.Out(CheckText(script, report, format == "text"));
  }
  // One error is enough for kExitBadInput; diagnostics of other severities leave the status at
  // kExitOk.
  for (const Diagnostic& d : report.diagnostics) {
    if (d.severity == Severity::kError) return kExitBadInput;
  }
  return kExitOk;
}

}  // namespace zrk::tool
