// zrktool deps: the files a compile of a script reads, as a make and ninja depfile.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"

namespace zrk::tool {

// `name` as make and ninja both read it back: a blank as "\ " (the backslashes before it
// doubled), '#' as "\#", ':' as "\:", '$' as "$$". Nothing when the name cannot be written so
// that both read it as one file of that name; `why` then says what stands in the way.
std::optional<std::string> EscapeDepfileName(std::string_view name, std::string& why);

// The files the compile reads for `script`, in the order it first opens them: the script,
// any MAG file whose palette a palette key takes, then every image a FileName key names.
// Names are as the compile opens them, found from the current folder. Nothing when the
// script itself fails; `compiler` then holds what zrkmake prints.
std::optional<std::vector<std::string>> CompileInputs(const std::string& script, FileSystem& fs,
                                                      BufferConsole& compiler);

// Runs `zrktool deps` with the arguments after "deps"; returns the exit status.
int RunDeps(const std::vector<std::string>& args, FileSystem& fs, Console& console);

}  // namespace zrk::tool
