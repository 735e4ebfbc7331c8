// zrktool: inspects, renders and authors the files of zrkmake.
#include <string>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"
#include "zrktool/zrktool.h"
#include "platform/program_args.h"
#include "platform/real_file_system.h"
#include "platform/std_console.h"

// The real file system and console are made here and handed to RunZrktool, whose return value
// becomes the exit status of the process.
int main(int argc, char** argv) {
  std::vector<std::string> args = zrk::ProgramArguments(argc, argv);
  zrk::RealFileSystem fs;
  zrk::StdConsole console(zrk::StdConsole::Text::kUtf8);
  return zrk::tool::RunZrktool(args, fs, console);
}
