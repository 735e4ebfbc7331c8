// The process's command line as the bytes the core works on. Each system has its own
// source for it.
#pragma once

#include <string>
#include <vector>

#include "platform/name_text.h"

namespace zrk {

// The arguments after the program name. POSIX systems pass argv's bytes unchanged; Windows
// takes the UTF-16 command line and turns each argument into `text` (CP932 or UTF-8),
// whatever the ANSI code page of the system is. A CP932 argument keeps its UTF-16 form for
// the file edge, so that a name that CP932 cannot spell still opens its file.
std::vector<std::string> ProgramArguments(int argc, char** argv, NameText text = NameText::kCp932);

}  // namespace zrk
