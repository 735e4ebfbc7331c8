// The command line on Windows: the UTF-16 command line of the process, split by the
// system's own rules, each argument as CP932 or UTF-8 bytes. argv would hold the arguments in
// the ANSI code page, which loses Japanese names on a system whose code page is not 932.
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include "platform/program_args.h"
#include "platform/windows_names.h"

namespace zrk {

std::vector<std::string> ProgramArguments(int argc, char** argv, NameText text) {
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
  }
  for (int i = 1; i < count; ++i)
    args.push_back(text == NameText::kUtf8 ? win::WideToUtf8(wide[i]) : win::ArgumentToCp932(wide[i]));
  ::LocalFree(wide);
  return args;
}

}  // namespace zrk
