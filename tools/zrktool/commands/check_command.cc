// The check command: the script's diagnostics in the form asked for, and the exit status.
#include "zrktool/commands/check_command.h"

#include <cstdlib>
#include <ctime>

#include "pipeline/driver.h"
#include "zrktool/io/command_line.h"
#include "zrktool/text/cp932_text.h"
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

// The compile's message as one line of UTF-8, its line breaks shown as " / ".
std::string OneLine(std::string_view cp932) {
  std::string s = Cp932ToUtf8(cp932);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  // The replacement holds no line break, so each pass removes one and the loop ends: "a\nb\n" has
  // become "a\nb" above and leaves here as "a / b".
  for (std::size_t at; (at = s.find('\n')) != std::string::npos;) s.replace(at, 1, " / ");
  return s;
}

}  // namespace

std::string CheckText(const std::string& name, const CheckReport& report, bool with_lines) {
  std::string out;
  int counts[3] = {0, 0, 0};
  for (const Diagnostic& d : report.diagnostics) {
    // The severity's number is the index, so it must stay within 0..2; CheckSummary takes the
    // counts in that same order.
    ++counts[static_cast<int>(d.severity)];
    out += msg::CheckDiagnosticLine(name, d.line, d.column, SeverityName(d.severity), d.message, d.code);
    if (!with_lines) continue;
    if (d.line > 0 && static_cast<std::size_t>(d.line) <= report.lines.size()) {
      std::string line = report.lines[static_cast<std::size_t>(d.line - 1)];
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Each CP932 byte takes one column on a terminal, so that the marker stands under it.
      out += msg::CheckSourceLine(Cp932ToUtf8(line));
      out += msg::CheckMarkerLine(d.column, d.end_column);
    }
    if (!d.zrkmake.empty()) out += msg::CheckZrkmakeLine(OneLine(d.zrkmake));
    if (!d.fix.empty()) out += msg::CheckFixLine(d.fix);
  }
  if (with_lines) out += msg::CheckSummary(counts[0], counts[1], counts[2]);
  return out;
}

std::string CheckJson(const std::string& name, const CheckReport& report) {
  JsonWriter w;
  w.BeginObject();
  w.Member("schema", std::int64_t{kCheckSchemaVersion});
  w.Member("file", name);
  w.MemberBool("compiles", report.compiles);
  w.Key("diagnostics");
  w.BeginArray();
  for (const Diagnostic& d : report.diagnostics) {
    w.BeginObject();
    w.Member("file", name);
    w.Member("line", std::int64_t{d.line});
    w.Member("column", std::int64_t{d.column});
    w.Member("end_column", std::int64_t{d.end_column});
    w.Member("severity", SeverityName(d.severity));
    w.Member("code", d.code);
    w.Member("message", d.message);
    // The compiler's message goes out twice: converted to UTF-8 for reading, and as hex so that
    // the exact CP932 bytes can be recovered.
    w.Member("zrkmake", Cp932ToUtf8(d.zrkmake));
    w.Member("zrkmake_cp932", Hex(d.zrkmake));
    w.Member("fix", d.fix);
    w.EndObject();
  }
  w.EndArray();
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
