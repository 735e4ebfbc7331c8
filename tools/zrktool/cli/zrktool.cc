// Dispatch to the subcommands.
#include "zrktool/cli/zrktool.h"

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

int RunZrktool(const std::vector<std::string>& args, FileSystem& fs, Console& console) {
  if (args.empty()) {
    console.Err(msg::NoCommand());
    return kExitUsage;
  }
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
