// The info report. The text and the JSON document carry the same content in the same
// order; field names are those of the header layout.
#include "zrktool/commands/info_command.h"

#include <cstdio>
#include <utility>

#include "base/header_layout.h"
#include "zrktool/io/command_line.h"
#include "zrktool/text/cp932_text.h"
#include "zrktool/text/json_writer.h"
#include "zrktool/text/name_text.h"
#include "zrktool/resource/pattern_pixels.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

constexpr char kCommand[] = "info";
constexpr char kPlaneNames[] = "BRG";

// Every field of a character record in file order (the reserved bytes left out), named
// and read as the header's description gives them.
std::vector<std::pair<std::string_view, long>> RecordValues(const CharRecord& c) {
  std::vector<std::pair<std::string_view, long>> values;
  for (const RecordField& f : RecordFields()) {
    if (!f.reserved()) values.emplace_back(f.name, f.get(c, 0));
  }
  return values;
}

// A header text as the display program prints it: up to its first '$', decoded from CP932.
template <std::size_t N>
std::string HeaderText(const std::array<std::uint8_t, N>& field) {
  std::size_t n = 0;
  while (n < N && field[n] != '$') ++n;
  return Cp932ToUtf8(std::string_view(reinterpret_cast<const char*>(field.data()), n));
}

// `utf8` in double quotes, with quotes, backslashes and control characters escaped.
std::string Quoted(std::string_view utf8) {
  std::string out = "\"";
  for (char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string Hex(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, value);
  return buf;
}

std::string PaletteText(const Palette& palette) {
  std::string s;
  for (std::uint16_t word : palette.Entry) s += " 0x" + Hex(word, 3);
  return s;
}

// Padded to a column, for the name-value lines.
std::string Padded(std::string_view text, std::size_t width) {
  std::string s(text);
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

}  // namespace

std::string InfoText(const std::string& name, const ResourceReport& report) {
  const ResourceHeader& h = report.header;
  const auto line = [](std::string_view label, const std::string& value) {
    return Padded(label, 12) + value + "\n";
  };
  std::string out;
  out += line("file", ShownName(name) + " (" + std::to_string(report.bytes.size()) + " bytes)");
  out += line("signature", Quoted(std::string_view(reinterpret_cast<const char*>(h.Signature.data()), 14)));
  out += line("message", Quoted(HeaderText(h.Message)));
  out += line("designer", Quoted(HeaderText(h.Desiner)));
  out += line("CharNo", std::to_string(h.CharNo) + " (CharNoCopy " + std::to_string(h.CharNoCopy) + ")");
  out += line("Time", std::to_string(h.Time) + " (TimeCopy " + std::to_string(h.TimeCopy) + ")");
  const int exchanged = ExchangedPlanes(h.PlaneTable);
  std::string planes;
  for (int p = 0; p < 3; ++p) {
    planes += (p == 0 ? "" : "  ") + std::string(1, kPlaneNames[p]) + " " +
              Hex(h.PlaneTable.PlaneSegment[p], 4) + ":" + Hex(h.PlaneTable.PlaneOffset[p], 4) +
              ((exchanged >> p) & 1 ? " (fourth plane)" : "");
  }
  out += line("PlaneTable", planes);
  out += line("SetPalet", PaletteText(h.SetPalet).substr(1));
  out += line("RetPalet", PaletteText(h.RetPalet).substr(1));

  // One column per character record, one row per field.
  const auto row = [](std::string_view label, const std::array<std::string, kMaxChars>& cells) {
    std::string r = Padded(label, 24);
    for (const std::string& cell : cells) r += std::string(cell.size() < 8 ? 8 - cell.size() : 1, ' ') + cell;
    return r + "\n";
  };
  std::array<std::string, kMaxChars> cells;
  for (int k = 0; k < kMaxChars; ++k) cells[k] = std::to_string(k + 1);
  out += "\n" + row("character", cells);
  for (int k = 0; k < kMaxChars; ++k) cells[k] = k < report.used_chars ? "yes" : "no";
  out += row("  in use (CharNo)", cells);
  std::array<std::vector<std::pair<std::string_view, long>>, kMaxChars> fields;
  for (int k = 0; k < kMaxChars; ++k) fields[k] = RecordValues(h.CharRecord[k]);
  for (std::size_t f = 0; f < fields[0].size(); ++f) {
    for (int k = 0; k < kMaxChars; ++k) cells[k] = std::to_string(fields[k][f].second);
    out += row("  " + std::string(fields[0][f].first), cells);
  }

  std::uint64_t area = 0;
  for (const BlockEntry& block : report.blocks) area += block.size;
  out += "\n" + msg::InfoBlocksHeading(report.blocks.size(), area);
  for (const BlockEntry& block : report.blocks) {
    std::vector<std::pair<int, int>> users;
    for (const PatternUse& use : block.users) users.emplace_back(use.character, use.pattern);
    out += msg::InfoBlockLine(block.offset, block.width, block.height, block.size, users);
  }
  out += "\n" + msg::InfoCheckVerdict(report.problems.size());
  for (const std::string& problem : report.problems) out += "  " + problem + "\n";
  return out;
}

std::string InfoJson(const std::string& name, const ResourceReport& report) {
  const ResourceHeader& h = report.header;
  JsonWriter json;
  json.BeginObject();
  json.Member("file", name);
  json.Member("size", static_cast<std::int64_t>(report.bytes.size()));
  json.Member("signature", std::string_view(reinterpret_cast<const char*>(h.Signature.data()), 14));
  json.Member("message", HeaderText(h.Message));
  json.Member("designer", HeaderText(h.Desiner));
  json.Member("CharNo", h.CharNo);
  json.Member("CharNoCopy", h.CharNoCopy);
  json.Member("Time", h.Time);
  json.Member("TimeCopy", h.TimeCopy);
  const int exchanged = ExchangedPlanes(h.PlaneTable);
  json.Key("PlaneTable");
  json.BeginArray();
  for (int p = 0; p < 3; ++p) {
    json.BeginObject();
    json.Member("plane", std::string(1, kPlaneNames[p]));
    json.Member("PlaneSegment", h.PlaneTable.PlaneSegment[p]);
    json.Member("PlaneOffset", h.PlaneTable.PlaneOffset[p]);
    json.MemberBool("fourth_plane", (exchanged >> p) & 1);
    json.EndObject();
  }
  json.EndArray();
  for (const auto& [key, palette] :
       {std::pair{"SetPalet", &h.SetPalet}, std::pair{"RetPalet", &h.RetPalet}}) {
    json.Key(key);
    json.BeginArray();
    for (std::uint16_t word : palette->Entry) json.String("0x" + Hex(word, 3));
    json.EndArray();
  }
  json.Key("characters");
  json.BeginArray();
  for (int k = 0; k < kMaxChars; ++k) {
    json.BeginObject();
    json.Member("number", k + 1);
    json.MemberBool("used", k < report.used_chars);
    for (const auto& [field, value] : RecordValues(h.CharRecord[k]))
      json.Member(field, static_cast<std::int64_t>(value));
    json.EndObject();
  }
  json.EndArray();
  json.Key("blocks");
  json.BeginArray();
  for (const BlockEntry& block : report.blocks) {
    json.BeginObject();
    json.Member("offset", block.offset);
    json.Member("file_offset", static_cast<std::int64_t>(kHeaderSize + block.offset));
    json.Member("width", block.width);
    json.Member("height", block.height);
    json.Member("size", block.size);
    json.Key("users");
    json.BeginArray();
    for (const PatternUse& use : block.users) {
      json.BeginObject();
      json.Member("character", use.character);
      json.Member("pattern", use.pattern);
      json.EndObject();
    }
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.Key("problems");
  json.BeginArray();
  for (const std::string& problem : report.problems) json.String(problem);
  json.EndArray();
  json.EndObject();
  return json.Text();
}

int RunInfo(const std::vector<std::string>& args, FileSystem& fs, Console& console) {
  static constexpr OptionSpec kOptions[] = {{"--json", false}};
  ParsedArgs parsed;
  if (auto stop = ParseCommand({kCommand, kOptions, 1, msg::kOneResourceFile, {}}, args, msg::InfoHelp(),
                               parsed, console)) {
    return *stop;
  }
  const std::string& name = parsed.positional[0];
  ResourceReport report;
  if (auto error = LoadResourceReport(kCommand, fs, name, report)) {
    console.Err(*error);
    return kExitBadInput;
  }
  console.Out(parsed.Has("--json") ? InfoJson(name, report) : InfoText(name, report));
  return report.problems.empty() ? kExitOk : kExitBadInput;
}

}  // namespace zrk::tool
