// The exit statuses of zrktool's commands, shared by the commands and the output edge.
#pragma once

namespace zrk::tool {

constexpr int kExitOk = 0;
constexpr int kExitBadInput = 1;  // a file that cannot be read, is of the wrong kind or is faulty
constexpr int kExitUsage = 2;     // a command line the tool does not accept

// `diff`, as cmp and diff use them: 0 the files are equal, 1 they differ, 2 trouble (a file
// that cannot be read or is no resource file, bad usage).
constexpr int kExitDiffer = 1;
constexpr int kExitTrouble = 2;

}  // namespace zrk::tool
