// The command line that rebuilds an unpacked resource file, written for the shells of the
// system zrktool runs on and quoted for each. Each system has its own source for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zrk::tool {

// The commands, each as the shell it is for ("" when the system has one) and the line, that change to `folder` and run zrkmake on `script` there with
// SOURCE_DATE_EPOCH=`seed`; a shell whose quoting cannot hold a name (a control character,
// say) gets none, so the list may be empty.
std::vector<std::pair<std::string, std::string>> RebuildCommands(std::string_view folder, std::string_view script, std::uint16_t seed);

}  // namespace zrk::tool
