// The process's command line as the bytes the core works on. Each system has its own
// source for it.
#pragma once

#include <string>
#include <vector>

namespace zrk {

// The arguments after the program name. POSIX systems pass argv's bytes unchanged; Windows
// takes the UTF-16 command line and turns each argument into CP932 bytes, whatever the
// ANSI code page of the system is.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace zrk
