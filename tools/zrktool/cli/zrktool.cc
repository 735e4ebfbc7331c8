// Dispatch to the subcommands.
#include "zrktool/cli/zrktool.h"

#include <optional>

#include "zrktool/io/command_line.h"
#include "zrktool/commands/check_command.h"
#include "zrktool/commands/convert_command.h"
#include "zrktool/commands/deps_command.h"
#include "zrktool/commands/diff_command.h"
#include "zrktool/commands/disk_command.h"
#include "zrktool/commands/info_command.h"
#include "zrktool/commands/new_command.h"
#include "zrktool/commands/palette_command.h"
#include "zrktool/commands/render_command.h"
#include "zrktool/commands/show_command.h"
#include "zrktool/text/tool_messages.h"
#include "zrktool/commands/unpack_command.h"

namespace zrk::tool {

namespace {

// The language the caller had, again when a run that chose another with --lang ends.
class LanguageScope {
 public:
  // Reads the language in force at construction, so the object has to exist before anything calls
  // msg::SetLanguage for the run.
  LanguageScope() : before_(msg::CurrentLanguage()) {}
  ~LanguageScope() { msg::SetLanguage(before_); }
  LanguageScope(const LanguageScope&) = delete;
  LanguageScope& operator=(const LanguageScope&) = delete;

 private:
  msg::Language before_;
};

// Takes --lang LANG (or --lang=LANG), which every command accepts, out of `args` (up to a
// "--") and sets the language; an error line for a value that is no language of ours.
std::optional<std::string> TakeLanguage(std::vector<std::string>& args) {
  // Only error messages use this name. It is read before anything is erased, so with "--lang X
  // info" the first argument starts with "-" and the name stays empty.
  const std::string command = !args.empty() && args[0].rfind("-", 0) != 0 ? args[0] : std::string();
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The "--" itself stays in `args`, and a --lang after it is left for the command as an
    // ordinary argument.
    if (args[i] == "--") break;
    std::string value;
    if (args[i] == "--lang") {
      if (i + 1 >= args.size()) return msg::MissingValue(command, "--lang");
      value = args[i + 1];
      // Option and value go together, so the value can't be mistaken for the command or one of its
      // arguments.
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    } else if (args[i].rfind("--lang=", 0) == 0) {
      value = args[i].substr(7);
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      continue;
    }
    const std::optional<msg::Language> language = msg::LanguageNamed(value);
    if (!language) return msg::BadOptionValue(command, "--lang", value, msg::kLanguages);
    // Set at once, so a repeated --lang overrides the earlier one, and an error in a later one is
    // worded in the language already chosen.
    msg::SetLanguage(*language);
    // The erase moved the next argument into position i, so the index steps back to have it
    // examined too. At i = 0 the unsigned index wraps round and the loop's ++i brings it back to
    // 0.
    --i;
  }
  return std::nullopt;
}

}  // namespace

int RunZrktool(const std::vector<std::string>& given, FileSystem& fs, Console& console) {
  LanguageScope scope;
  std::vector<std::string> args = given;
  // Runs before the command is looked at, so --lang may precede it. With --lang and its value
  // alone, `args` ends up empty and the next check reports that no command was given.
  if (auto error = TakeLanguage(args)) {
    console.Err(*error);
    return kExitUsage;
  }
  if (args.empty()) {
    console.Err(msg::NoCommand());
    return kExitUsage;
  }
  // A reference into `args`, which must therefore not change from here on.
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "info") return RunInfo(rest, fs, console);
  if (command == "render") return RunRender(rest, fs, console);
  if (command == "show") return RunShow(rest, fs, console);
  if (command == "convert") return RunConvert(rest, fs, console);
  if (command == "palette") return RunPalette(rest, fs, console);
  if (command == "unpack") return RunUnpack(rest, fs, console);
  if (command == "diff") return RunDiff(rest, fs, console);
  if (command == "deps") return RunDeps(rest, fs, console);
  if (command == "check") return RunCheck(rest, fs, console);
  if (command == "new") return RunNew(rest, fs, console);
  if (command == "disk") return RunDisk(rest, fs, console);
  if (command == "--version") {
    console.Out(msg::Version());
    return kExitOk;
  }
  if (command == "--help" || command == "-h" || command == "help") {
    console.Out(msg::MainHelp());
    return kExitOk;
  }
  console.Err(msg::UnknownCommand(command));
  return kExitUsage;
}

}  // namespace zrk::tool
