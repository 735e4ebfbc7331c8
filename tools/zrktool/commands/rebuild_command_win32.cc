// The rebuild command for the two shells of Windows. cmd takes a name in double quotes,
// inside which & | < > ^ ( ) are plain; it cannot hold '"' or a '%' that its variable
// expansion would leave alone. PowerShell takes one in single quotes, each quote mark
// (its four typographic ones too) doubled.
#include <optional>

#include "zrktool/commands/rebuild_command.h"

namespace zrk::tool {

namespace {

bool Plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-.\\/:@+").find(c) != std::string_view::npos;
}

bool HasControl(std::string_view name) {
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return true;
  }
  return false;
}

bool AllPlain(std::string_view name) {
  for (const char c : name) {
    if (!Plain(c)) return false;
  }
  return !name.empty();
}

// A name that starts with '-' is not taken for an option.
std::string Path(std::string_view name) {
  return name.starts_with('-') ? ".\\" + std::string(name) : std::string(name);
}

std::optional<std::string> CmdWord(std::string_view name) {
  if (HasControl(name) || name.find_first_of("\"%") != std::string_view::npos) return std::nullopt;
  return AllPlain(name) ? Path(name) : "\"" + Path(name) + "\"";
}

std::optional<std::string> PowerShellWord(std::string_view name) {
  if (HasControl(name)) return std::nullopt;
  if (AllPlain(name)) return Path(name);
  std::string quoted = "'";
  const std::string path = Path(name);
  for (std::size_t i = 0; i < path.size(); ++i) {
    // U+2018..U+201B are E2 80 98..9B in UTF-8.
    const bool typographic = path.compare(i, 2, "\xE2\x80") == 0 && i + 2 < path.size() &&
                             static_cast<unsigned char>(path[i + 2]) >= 0x98 &&
                             static_cast<unsigned char>(path[i + 2]) <= 0x9B;
    if (path[i] == '\'') {
      quoted += "''";
    } else if (typographic) {
      quoted += path.substr(i, 3) + path.substr(i, 3);
      i += 2;
    } else {
      quoted += path[i];
    }
  }
  return quoted + "'";
}

}  // namespace

std::vector<std::pair<std::string, std::string>> RebuildCommands(std::string_view folder, std::string_view script, std::uint16_t seed) {
  std::vector<std::pair<std::string, std::string>> commands;
  const std::string n = std::to_string(seed);
  if (auto f = CmdWord(folder), s = CmdWord(script); f && s) {
    commands.push_back({"cmd", "cd /d " + *f + " && set SOURCE_DATE_EPOCH=" + n + "&& zrkmake.exe " + *s});
  }
  if (auto f = PowerShellWord(folder), s = PowerShellWord(script); f && s) {
    commands.push_back(
        {"PowerShell", "cd -LiteralPath " + *f + "; $env:SOURCE_DATE_EPOCH='" + n + "'; zrkmake.exe " + *s});
  }
  return commands;
}

}  // namespace zrk::tool
