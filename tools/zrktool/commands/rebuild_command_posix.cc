// The rebuild command for the POSIX shell: a name with anything but letters, digits and a
// few marks goes in single quotes, a quote in it as '\''.
#include <optional>

#include "zrktool/commands/rebuild_command.h"

namespace zrk::tool {

namespace {

bool Plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-./:=+,%@").find(c) != std::string_view::npos;
}

// `name` as one word of the shell; nothing for a name with control characters, which a
// pasted line cannot carry.
std::optional<std::string> Word(std::string_view name) {
  bool plain = !name.empty();
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return std::nullopt;
    plain = plain && Plain(c);
  }
  // A name that starts with '-' is not taken for an option.
  const std::string path = name.starts_with('-') ? "./" + std::string(name) : std::string(name);
  if (plain) return path;
  std::string quoted = "'";
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::vector<std::pair<std::string, std::string>> RebuildCommands(std::string_view folder, std::string_view script, std::uint16_t seed) {
  const std::optional<std::string> f = Word(folder);
  const std::optional<std::string> s = Word(script);
  if (!f || !s) return {};
  return {{"", "cd " + *f + " && SOURCE_DATE_EPOCH=" + std::to_string(seed) + " zrkmake " + *s}};
}

}  // namespace zrk::tool
