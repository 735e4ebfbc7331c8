// zrktool: inspects, renders and authors the files of zrkmake.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"
#include "zrktool/io/command_line.h"
#include "zrktool/text/tool_messages.h"
#include "zrktool/text/translation.h"
#include "zrktool/cli/zrktool.h"
#include "platform/program_args.h"
#include "platform/real_file_system.h"
#include "platform/std_console.h"
#include "platform/user_language.h"

namespace {

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
  // The language of the texts, as gettext chooses it; --lang, which RunZrktool reads, wins.
  const std::string ui_language = zrk::SystemUiLanguage();
  zrk::tool::msg::SetLanguage(zrk::tool::msg::ChooseLanguage({Environment("LANGUAGE"), Environment("LC_ALL"),
                                                              Environment("LC_MESSAGES"), Environment("LANG"),
                                                              ui_language}));
  // zrktool's text is UTF-8, names included: on Windows every name the system can hold is
  // taken and opened as such.
  std::vector<std::string> args = zrk::ProgramArguments(argc, argv, zrk::NameText::kUtf8);
  zrk::RealFileSystem fs("zrktool", zrk::NameText::kUtf8);
  zrk::StdConsole console(zrk::StdConsole::Text::kUtf8);
  int status = zrk::tool::RunZrktool(args, fs, console);
  // A report or a picture that never reached its reader makes the run a failure.
  if (!console.Finish()) {
    console.Err(zrk::tool::msg::CantWriteStdout(console.OutError()));
    // For diff, 1 would say "the files differ".
    return !args.empty() && args[0] == "diff" ? zrk::tool::kExitTrouble : zrk::tool::kExitBadInput;
  }
  return status;
}
