// The command line on POSIX systems: the bytes of argv.
#include "platform/program_args.h"

namespace zrk {

std::vector<std::string> ProgramArguments(int argc, char** argv, NameText /*text*/) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

}  // namespace zrk
