// zrktool check: every problem of a script, as text for people, as one-line diagnostics for
// editors and build tools, or as JSON.
#pragma once

#include <string>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"
#include "zrktool/commands/script_check.h"

namespace zrk::tool {

// Runs `zrktool check` with the arguments after "check"; returns the exit status.
int RunCheck(const std::vector<std::string>& args, FileSystem& fs, Console& console);

// The report in each output form; `name` is the script's name as given.
std::string CheckText(const std::string& name, const CheckReport& report, bool with_lines);
std::string CheckJson(const std::string& name, const CheckReport& report);

// The version of the JSON document's form (docs/check-schema.json).
inline constexpr int kCheckSchemaVersion = 2;

}  // namespace zrk::tool
