// Sorting a subcommand's arguments into options and positional arguments.
#include "zrktool/io/command_line.h"

#include <charconv>

#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

// An option that was given without a value yields its stored empty string, not the fallback, which
// stands in only for an absent option.
std::string ParsedArgs::Value(std::string_view name, std::string_view fallback) const {
  auto it = values.find(name);
  return it == values.end() ? std::string(fallback) : it->second;
}

std::optional<std::string> ParseArgs(std::string_view command, const std::vector<std::string>& args,
                                     std::span<const OptionSpec> options, ParsedArgs& out) {
  out = ParsedArgs{};
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is a name (as for many tools), not an option.
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      out.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      out.help = true;
      continue;
    }
    // Without '=' the search gives npos and substr keeps the whole argument, so "--scale=2" and
    // "--scale" both look up "--scale".
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const OptionSpec* option = nullptr;
    for (const OptionSpec& s : options) {
      if (s.name == name) option = &s;
    }
    if (option == nullptr) return msg::UnknownOption(command, name);
    // Options without a value are entered in values too, so a second "--json" is caught here as
    // well.
    if (out.Has(name) && !option->repeatable) return msg::RepeatedOption(command, name);
    std::string value;
    if (equals != std::string::npos) {
      if (!option->takes_value) return msg::OptionTakesNoValue(command, name);
      value = arg.substr(equals + 1);
    } else if (option->takes_value) {
      if (i + 1 >= args.size()) return msg::MissingValue(command, name);
      // The next argument is taken as it stands, even with a leading '-': in "-o -" the value is
      // "-", and in "-o --" the options go on.
      value = args[++i];
    }
    if (option->repeatable) out.repeated[name].push_back(value);
    out.values.emplace(name, std::move(value));
  }
  return std::nullopt;
}

std::optional<int> ParseCommand(const CommandShape& shape, const std::vector<std::string>& args,
                                const std::string& help, ParsedArgs& parsed, zrk::Console& console) {
  // Option errors win over help, and help is answered before the counts are checked, so a bare
  // "-h" needs neither file names nor -o.
  if (auto error = ParseArgs(shape.command, args, shape.options, parsed)) {
    console.Err(*error);
    return kExitUsage;
  }
  if (parsed.help) {
    console.Out(help);
    return kExitOk;
  }
  if (parsed.positional.size() != shape.positional) {
    console.Err(msg::WrongArguments(shape.command, shape.positional_what));
    return kExitUsage;
  }
  if (!shape.output_example.empty() && !parsed.Has("-o")) {
    console.Err(msg::MissingOutput(shape.command, shape.output_example));
    return kExitUsage;
  }
  return std::nullopt;
}

std::optional<int> ParseInt(std::string_view text, int min, int max) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that is no digit, so "12x" leaves ptr short of end; a
  // number too large for int sets ec.
  if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace zrk::tool
