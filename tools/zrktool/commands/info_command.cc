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

// How a global line shows its field.
enum class Shown {
  kBytes,    // the text bytes as they stand
  kText,     // the text up to its first '$', from CP932
  kNumber,   // the number, then the field that the same key sets (its copy)
  kPlanes,   // one entry per plane: this field's element, ':', the next field's
  kPalette,  // sixteen 0xGRB words
};

// The global part of the report, in order: a label (the field's own name unless given) and
// the field of the header's description. The end marks of the two texts are not shown.
struct GlobalLine {
  std::string_view label;
  std::string_view field;
  Shown shown;
};
constexpr GlobalLine kGlobalLines[] = {
    {"signature", "Signature", Shown::kBytes}, {"message", "Message", Shown::kText},
    {"designer", "Desiner", Shown::kText},     {"", "CharNo", Shown::kNumber},
    {"", "Time", Shown::kNumber},              {"PlaneTable", "PlaneSegment", Shown::kPlanes},
    {"", "SetPalet", Shown::kPalette},         {"", "RetPalet", Shown::kPalette},
};

const HeaderField& FieldOfLine(const GlobalLine& line) { return *FindHeaderField(line.field); }
std::string_view LabelOf(const GlobalLine& line) { return line.label.empty() ? line.field : line.label; }

// The field that the same key stores into beside `field` (CharNoCopy beside CharNo).
const HeaderField& CopyOf(const HeaderField& field) { return *FindHeaderField(KeyForField(field.name)->copy); }

// The field after `field` in the header (PlaneOffset after PlaneSegment).
const HeaderField& NextField(const HeaderField& field) { return *(&field + 1); }

// The bytes of a text field.
std::string FieldBytes(const ResourceHeader& h, const HeaderField& field) {
  std::string bytes;
  for (int i = 0; i < field.count; ++i) bytes += static_cast<char>(field.get(h, i));
  return bytes;
}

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
std::string HeaderText(const ResourceHeader& h, const HeaderField& field) {
  const std::string bytes = FieldBytes(h, field);
  return Cp932ToUtf8(std::string_view(bytes).substr(0, bytes.find('$')));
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

// The words of a palette field as the report shows them.
std::vector<std::string> PaletteWords(const ResourceHeader& h, const HeaderField& field) {
  std::vector<std::string> words;
  for (int i = 0; i < field.count; ++i) words.push_back("0x" + Hex(static_cast<unsigned>(field.get(h, i)), 3));
  return words;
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
  const int exchanged = ExchangedPlanes(h.PlaneTable);
  for (const GlobalLine& g : kGlobalLines) {
    const HeaderField& f = FieldOfLine(g);
    std::string value;
    switch (g.shown) {
      case Shown::kBytes:
        value = Quoted(FieldBytes(h, f));
        break;
      case Shown::kText:
        value = Quoted(HeaderText(h, f));
        break;
      case Shown::kNumber: {
        const HeaderField& copy = CopyOf(f);
        value = std::to_string(f.get(h, 0)) + " (" + std::string(copy.name) + " " + std::to_string(copy.get(h, 0)) + ")";
        break;
      }
      case Shown::kPlanes: {
        const HeaderField& offset = NextField(f);
        for (int p = 0; p < f.count; ++p) {
          value += (p == 0 ? "" : "  ") + std::string(1, f.element_letters[p]) + " " +
                   Hex(static_cast<unsigned>(f.get(h, p)), 2 * f.size) + ":" +
                   Hex(static_cast<unsigned>(offset.get(h, p)), 2 * offset.size) +
                   ((exchanged >> p) & 1 ? " (fourth plane)" : "");
        }
        break;
      }
      case Shown::kPalette:
        for (const std::string& word : PaletteWords(h, f)) value += (value.empty() ? "" : " ") + word;
        break;
    }
    out += line(LabelOf(g), value);
  }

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
  json.Member("file", NameUtf8(name));
  json.Member("size", static_cast<std::int64_t>(report.bytes.size()));
  const int exchanged = ExchangedPlanes(h.PlaneTable);
  for (const GlobalLine& g : kGlobalLines) {
    const HeaderField& f = FieldOfLine(g);
    switch (g.shown) {
      case Shown::kBytes:
        json.Member(LabelOf(g), FieldBytes(h, f));
        break;
      case Shown::kText:
        json.Member(LabelOf(g), HeaderText(h, f));
        break;
      case Shown::kNumber:
        json.Member(LabelOf(g), f.get(h, 0));
        json.Member(CopyOf(f).name, CopyOf(f).get(h, 0));
        break;
      case Shown::kPlanes: {
        const HeaderField& offset = NextField(f);
        json.Key(LabelOf(g));
        json.BeginArray();
        for (int p = 0; p < f.count; ++p) {
          json.BeginObject();
          json.Member("plane", std::string(1, f.element_letters[p]));
          json.Member(f.name, f.get(h, p));
          json.Member(offset.name, offset.get(h, p));
          json.MemberBool("fourth_plane", (exchanged >> p) & 1);
          json.EndObject();
        }
        json.EndArray();
        break;
      }
      case Shown::kPalette:
        json.Key(LabelOf(g));
        json.BeginArray();
        for (const std::string& word : PaletteWords(h, f)) json.String(word);
        json.EndArray();
        break;
    }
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
