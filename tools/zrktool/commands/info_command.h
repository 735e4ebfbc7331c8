// zrktool info: a resource file's header in readable form (or as JSON), its blocks, and a
// check of the file itself.
#pragma once

#include <string>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"
#include "zrktool/resource/resource_report.h"

namespace zrk::tool {

// Runs `zrktool info` with the arguments after "info"; returns the exit status.
int RunInfo(const std::vector<std::string>& args, FileSystem& fs, Console& console);

// The report as text, and as one JSON document; `name` is the file name shown.
std::string InfoText(const std::string& name, const ResourceReport& report);
std::string InfoJson(const std::string& name, const ResourceReport& report);

}  // namespace zrk::tool
