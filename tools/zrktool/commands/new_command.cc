// The template script: the global keys in the key table's order, the file names, then each
// character's keys. A key whose default a script value stores is shown as a commented line
// with that value, so that removing the ';' changes nothing until the value is edited.
#include "zrktool/commands/new_command.h"

#include <algorithm>
#include <cstdio>

#include "base/header_layout.h"
#include "base/resource_set.h"
#include "zrktool/io/command_line.h"
#include "zrktool/io/tool_files.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

constexpr char kCommand[] = "new";
constexpr char kImageFormat[] = "pck";

// The keys a script must give: the compile fails without CharNo, and without the first
// pattern of each character.
constexpr KeyId kRequiredKeys[] = {KeyId::kCharNo, KeyId::kPattern1};

// The keys whose spelling looks like a typing error and is not one.
constexpr std::string_view kIntendedSpellings[] = {"Desiner", "SetPalet", "RetPalet"};

template <typename Record>
std::int32_t DefaultOf(const FieldOf<Record>& field, int i) {
  const std::int32_t v = field.Default(i);
  // Defaults are given as the record holds them; a signed byte reads back sign-extended.
  if (field.kind != FieldKind::kSigned) return v;
  return field.size == 1 ? static_cast<std::int8_t>(v) : static_cast<std::int16_t>(v);
}

// The field's element i at its default, or nothing for a key without a field.
std::int32_t FieldDefault(const ScriptKey& key, int i) {
  if (key.family == KeyFamily::kGlobal)
    return DefaultOf(HeaderFields()[static_cast<std::size_t>(key.field_index)], i);
  return DefaultOf(RecordFields()[static_cast<std::size_t>(key.field_index)], i);
}

struct FieldShape {
  int size;
  int count;
  FieldKind kind;
};
FieldShape ShapeOf(const ScriptKey& key) {
  if (key.family == KeyFamily::kGlobal) {
    const HeaderField& f = HeaderFields()[static_cast<std::size_t>(key.field_index)];
    return {f.size, f.count, f.kind};
  }
  const RecordField& f = RecordFields()[static_cast<std::size_t>(key.field_index)];
  return {f.size, f.count, f.kind};
}

std::string Hex3(std::int32_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%03X", static_cast<unsigned>(v) & 0xFFFu);
  return text;
}

// How a key's comment and commented line show it: its range, its default in words, and the
// value that stores the default ("" when no value does).
struct Shown {
  std::string range;
  std::string default_text;
  std::string value;
};

Shown ShowRange(const ScriptKey& key);

Shown Show(const ScriptKey& key) {
  Shown s = ShowRange(key);
  if (std::find(std::begin(kRequiredKeys), std::end(kRequiredKeys), key.id) != std::end(kRequiredKeys)) {
    s.default_text = msg::kNewRequired;
  }
  return s;
}

Shown ShowRange(const ScriptKey& key) {
  Shown s;
  switch (key.rule) {
    case KeyRule::kNumber:
    case KeyRule::kWideNumber:
    case KeyRule::kCapped: {
      const FieldShape shape = ShapeOf(key);
      std::int32_t low = key.low;
      std::int32_t high = key.high;
      bool cut = false;
      if (shape.size == 1 && key.rule != KeyRule::kCapped) {
        // A byte field keeps the low 8 bits of any wider value the key accepts.
        const std::int32_t byte_low = shape.kind == FieldKind::kSigned ? -128 : 0;
        const std::int32_t byte_high = shape.kind == FieldKind::kSigned ? 127 : 255;
        cut = low < byte_low || high > byte_high;
        low = std::max(low, byte_low);
        high = std::min(high, byte_high);
      }
      s.range = key.rule == KeyRule::kCapped ? msg::NewCappedRange(low, high)
                : cut                        ? msg::NewByteRange(low, high)
                                             : msg::NewRange(low, high);
      const std::int32_t stored = FieldDefault(key, 0);
      if (stored >= low && stored <= high && ScriptValueFor(key, stored) == stored) {
        s.value = std::to_string(stored);
        s.default_text = msg::NewDefault(s.value);
      } else {
        s.default_text = msg::kNewNotGiven;
      }
      break;
    }
    case KeyRule::kNonZeroByte:
      s.range = msg::NewNonZeroByteRange();
      s.default_text = msg::kNewNotGiven;
      break;
    case KeyRule::kText:
      s.range = msg::NewTextRange(ShapeOf(key).count);
      s.default_text = msg::kNewEmpty;
      break;
    case KeyRule::kPalette:
    case KeyRule::kPaletteOrMag: {
      s.range = key.rule == KeyRule::kPalette ? msg::kNewPaletteRange : msg::kNewPaletteOrMagRange;
      for (int i = 0; i < ShapeOf(key).count; ++i)
        s.value += (i == 0 ? "" : ",") + Hex3(FieldDefault(key, i));
      s.default_text = msg::NewDefault(s.value);
      break;
    }
    case KeyRule::kPlane:
      s.range = msg::kNewPlaneRange;
      s.default_text = msg::kNewNotGiven;
      break;
    case KeyRule::kFileName:
      s.range = msg::NewRange(key.low, key.high);
      s.default_text = msg::kNewNotGiven;
      break;
    case KeyRule::kPatternFile:
      s.range = msg::NewFileNumbers(key.high);
      s.default_text = msg::kNewNotGiven;
      break;
  }
  return s;
}

// The key's name as a script writes it: the key text without its '=' (and, for a pattern,
// without the "FileName" its value begins with), after "CharN" for a character key.
std::string KeyName(const ScriptKey& key, int char_no) {
  std::string_view text = key.text;
  if (key.rule == KeyRule::kPatternFile) text = text.substr(0, text.find('=') + 1);
  if (!text.empty() && text.back() == '=') text.remove_suffix(1);
  return (key.family == KeyFamily::kCharacter ? "Char" + std::to_string(char_no) : std::string()) +
         std::string(text);
}

void AddKey(std::string& out, const ScriptKey& key, int char_no, const std::string& active_value) {
  const std::string name = KeyName(key, char_no);
  const Shown shown = Show(key);
  out += msg::NewKeyComment(name, shown.range, shown.default_text, key.meaning);
  for (std::string_view intended : kIntendedSpellings) {
    if (key.text.substr(0, intended.size()) == intended) out += msg::NewIntendedSpelling(intended);
  }
  if (!active_value.empty()) {
    out += name + " = " + active_value + "\n";
  } else if (!shown.value.empty()) {
    out += "; " + name + " = " + shown.value + "\n";
  }
}

}  // namespace

std::vector<std::string> TemplateImageNames(int chars) {
  std::vector<std::string> names;
  for (int c = 1; c <= chars; ++c) {
    for (const char pattern : {'a', 'b'})
      names.push_back("char" + std::to_string(c) + pattern + "." + kImageFormat);
  }
  return names;
}

std::string TemplateScript(int chars, std::string_view script) {
  const std::vector<std::string> images = TemplateImageNames(chars);
  std::string pictures;
  for (const std::string& image : images) {
    pictures +=
        (pictures.empty() ? "" : " ") + image.substr(0, image.size() - std::size(kImageFormat) + 1) + "png";
  }
  std::string out = msg::NewHead(chars, script, pictures, kImageFormat);
  for (const ScriptKey& key : GlobalKeys()) {
    out += "\n";
    switch (key.id) {
      case KeyId::kCharNo:
        AddKey(out, key, 0, std::to_string(chars));
        break;
      case KeyId::kMessage:
        AddKey(out, key, 0, msg::kNewMessageSample);
        break;
      case KeyId::kDesiner:
        AddKey(out, key, 0, msg::kNewDesinerSample);
        break;
      case KeyId::kFileName: {
        const Shown shown = Show(key);
        out += msg::NewKeyComment("FileName1 to FileName" + std::to_string(key.high), shown.range,
                                  shown.default_text, key.meaning);
        for (std::size_t i = 0; i < images.size(); ++i) {
          out += "FileName" + std::to_string(i + 1) + " = " + images[i] + "\n";
        }
        break;
      }
      default:
        AddKey(out, key, 0, "");
        break;
    }
  }
  for (int c = 1; c <= chars; ++c) {
    out += "\n" + msg::NewCharacterHeading(c);
    for (const ScriptKey& key : CharacterKeys()) {
      std::string value;
      if (key.id == KeyId::kPattern1) value = "FileName" + std::to_string(2 * c - 1);
      if (key.id == KeyId::kPattern2) value = "FileName" + std::to_string(2 * c);
      AddKey(out, key, c, value);
    }
  }
  // Every line ends in CR LF, as the scripts zrktool unpack writes.
  std::string crlf;
  for (const char ch : out) {
    if (ch == '\n') crlf += '\r';
    crlf += ch;
  }
  return crlf;
}

int RunNew(const std::vector<std::string>& args, FileSystem& fs, Console& console) {
  static constexpr OptionSpec kOptions[] = {{"-o", true}, {"--force", false}, {"--chars", true}};
  ParsedArgs parsed;
  if (auto stop = ParseCommand({kCommand, kOptions, 0, msg::kNewNoArguments, {}}, args, msg::NewHelp(),
                               parsed, console)) {
    return *stop;
  }
  int chars = 1;
  if (parsed.Has("--chars")) {
    const std::optional<int> n = ParseInt(parsed.Value("--chars"), 1, kMaxChars);
    if (!n) {
      console.Err(msg::BadOptionValue(kCommand, "--chars", parsed.Value("--chars"), msg::kNewCharsRange));
      return kExitUsage;
    }
    chars = *n;
  }
  const std::string output = parsed.Value("-o", kStandardOutput);
  if (output != kStandardOutput && !parsed.Has("--force") && fs.OpenRead(output) != nullptr) {
    console.Err(msg::NewOutputExists(output));
    return kExitBadInput;
  }
  // The comments compile the script under the name it is written to.
  std::string script = msg::kNewScriptName;
  if (output != kStandardOutput) script = output.substr(output.find_last_of("/\\") + 1);
  const std::string text = TemplateScript(chars, script);
  return WriteOutputFile(fs, console, kCommand, output, {},
                         std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace zrk::tool
