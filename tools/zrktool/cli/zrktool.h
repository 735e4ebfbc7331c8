// zrktool's command line: the subcommand and its arguments, dispatched to the subcommand.
#pragma once

#include <string>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"

namespace zrk::tool {

// Runs zrktool with the arguments after the program name; returns the exit status. The texts
// are in the current language (msg::SetLanguage), or in the one --lang names for this run.
int RunZrktool(const std::vector<std::string>& args, FileSystem& fs, Console& console);

}  // namespace zrk::tool
