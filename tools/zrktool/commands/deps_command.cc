// The depfile: one rule "TARGET: SCRIPT IMAGES...", then an empty rule for each image so that
// make and ninja pass over an image that a changed script no longer names.
#include "zrktool/commands/deps_command.h"

#include <algorithm>
#include <memory>

#include "base/file_names.h"
#include "base/resource_set.h"
#include "script/script_reader.h"
#include "zrktool/commands/palette_source.h"
#include "zrktool/io/command_line.h"
#include "zrktool/io/tool_files.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

constexpr char kCommand[] = "deps";

// Passes every read to `inner` and keeps the names opened; writes nothing.
class RecordingFileSystem final : public FileSystem {
 public:
  explicit RecordingFileSystem(FileSystem& inner) : inner_(inner) {}
  std::unique_ptr<InputFile> OpenRead(const std::string& name) override {
    opened.push_back(name);
    return inner_.OpenRead(name);
  }
  bool Exists(const std::string& name) override { return inner_.Exists(name); }
  std::unique_ptr<OutputFile> CreateReplacing(const std::string& /*name*/) override { return nullptr; }
  bool SameFile(const std::string& a, const std::string& b) override { return inner_.SameFile(a, b); }
  std::string LastError() const override { return inner_.LastError(); }

  std::vector<std::string> opened;

 private:
  FileSystem& inner_;
};

// Characters that make or ninja read as something other than part of a name, whatever
// comes before them: ';' and '|' end make's prerequisites, '=' makes a variable, '*', '?'
// and '[' are make's wildcards, '%' makes a rule a pattern (every name is a target of its
// empty rule), and ninja ends a name at the others.
constexpr std::string_view kNeverInName = "\"'%&;<>?*[^`|=";

// Whether `name` is found from the root, not from the current folder ("/a", "\\a", "C:a").
bool IsAbsolute(std::string_view name) {
  return (!name.empty() && (name[0] == '/' || name[0] == '\\')) || (name.size() > 1 && name[1] == ':');
}

void AddOnce(std::vector<std::string>& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

}  // namespace

std::optional<std::string> EscapeDepfileName(std::string_view name, std::string& why) {
  if (name.empty()) {
    why = msg::kDepfileEmptyName;
    return std::nullopt;
  }
  if (name.front() == '~') {
    why = msg::kDepfileTilde;
    return std::nullopt;
  }
  if (name.back() == '\\') {
    why = msg::kDepfileBackslashLast;
    return std::nullopt;
  }
  if (name.back() == ')' && name.find('(') != std::string_view::npos) {
    why = msg::kDepfileArchive;
    return std::nullopt;
  }
  std::string out;
  std::size_t backslashes = 0;  // the backslashes just before the current byte
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      why = msg::kDepfileControl;
      return std::nullopt;
    }
    if (kNeverInName.find(ch) != std::string_view::npos) {
      why = msg::DepfileCharacter(ch);
      return std::nullopt;
    }
    if ((ch == '#' || ch == ':') && backslashes > 0) {
      // make and ninja disagree on what backslashes before these mean.
      why = msg::kDepfileBackslashBefore;
      return std::nullopt;
    }
    if (ch == ' ') {
      out.append(backslashes, '\\');
      out += "\\ ";
    } else if (ch == '#' || ch == ':') {
      out += '\\';
      out += ch;
    } else if (ch == '$') {
      out += "$$";
    } else {
      out += ch;
    }
    backslashes = ch == '\\' ? backslashes + 1 : 0;
  }
  return out;
}

std::optional<std::vector<std::string>> CompileInputs(const std::string& script, FileSystem& fs,
                                                      BufferConsole& compiler) {
  // The compile's own reading: the palette keys open their MAG files as the lines are applied.
  RecordingFileSystem recorder(fs);
  ResourceSet set;
  InitResourceSet(set);
  if (ReadScript(set, script, recorder, compiler) != 0) return std::nullopt;
  std::vector<std::string> names;
  for (const std::string& name : recorder.opened) AddOnce(names, name);
  // The probe opens every named file, whether a character uses it or not.
  for (const PatternFile& file : set.PatternFile) {
    const std::string_view name = FileNameText(file);
    if (!name.empty()) AddOnce(names, std::string(name));
  }
  return names;
}

int RunDeps(const std::vector<std::string>& args, FileSystem& fs, Console& console) {
  static constexpr OptionSpec kOptions[] = {{"-o", true}, {"--target", true}, {"--prefix", true}};
  ParsedArgs parsed;
  if (auto stop = ParseCommand({kCommand, kOptions, 1, msg::kOneScript, {}}, args, msg::DepsHelp(), parsed,
                               console)) {
    return *stop;
  }
  const std::string& script = parsed.positional[0];
  const std::string target = parsed.Value("--target", OutputName(script));
  if (parsed.Has("--target") && target.empty()) {
    console.Err(msg::BadOptionValue(kCommand, "--target", target, msg::kTargetName));
    return kExitUsage;
  }
  BufferConsole compiler;
  const std::optional<std::vector<std::string>> inputs = CompileInputs(script, fs, compiler);
  if (!inputs) {
    console.Err(msg::DepsScriptFailed(script));
    console.Err(CompilerSaid(compiler));
    return kExitBadInput;
  }

  // For a build tool that runs in another folder: the folder the names are found from.
  std::string prefix = parsed.Value("--prefix");
  // Only '/' ends a folder's name on every system ("e\\" is a file name on POSIX, and "e\\/a"
  // is e\\a on Windows).
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  std::string why;
  const auto escaped = [&](const std::string& name) -> std::optional<std::string> {
    const std::string written = IsAbsolute(name) ? name : prefix + name;
    std::optional<std::string> text = EscapeDepfileName(written, why);
    if (!text) console.Err(msg::DepfileRefused(written, why));
    return text;
  };
  const std::optional<std::string> head = escaped(target);
  if (!head) return kExitBadInput;
  std::string rule = *head + ":";
  std::string empty_rules;
  for (std::size_t i = 0; i < inputs->size(); ++i) {
    const std::string& name = (*inputs)[i];
    const std::optional<std::string> text = escaped(name);
    if (!text) return kExitBadInput;
    rule += (i == 0 ? " " : " \\\n  ") + *text;
    if (i > 0) {
      empty_rules += "\n" + *text + ":\n";
      // Images are looked up from the current folder; one missing here would fail the compile.
      // Looked at without opening it: a pipe read here would be lost to the compile.
      if (!fs.Exists(name)) console.Err(msg::DepsInputMissing(name));
    }
  }
  const std::string text = rule + "\n" + empty_rules;
  return WriteOutputFile(fs, console, kCommand, parsed.Value("-o", kStandardOutput), *inputs,
                         std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace zrk::tool
