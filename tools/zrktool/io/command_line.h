// The command line of the subcommands: options with or without a value, positional
// arguments and numbers in a range.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "zrktool/io/exit_status.h"

namespace zrk::tool {

// One option a subcommand accepts, e.g. {"-o", true} or {"--json", false}.
struct OptionSpec {
  std::string_view name;
  bool takes_value = false;
  bool repeatable = false;  // may be given more than once; every value is kept in order
};

// The command line after the subcommand's name, sorted into its parts.
struct ParsedArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string, std::less<>> values;  // option name -> value ("" when it has none)
  bool help = false;                                       // -h or --help was given
  // The values of a repeatable option in the order given; `values` holds the first.
  std::map<std::string, std::vector<std::string>, std::less<>> repeated;

  bool Has(std::string_view name) const { return values.find(name) != values.end(); }
  // The value of an option, or `fallback` when it was not given.
  std::string Value(std::string_view name, std::string_view fallback = {}) const;
};

// Sorts `args` into options and positional arguments. An option's value follows it as the
// next argument or after '=' ("--scale=2"); "--" ends the options. Returns an error line
// (from tool_messages) for an unknown or repeated option or a missing value.
std::optional<std::string> ParseArgs(std::string_view command, const std::vector<std::string>& args,
                                     std::span<const OptionSpec> options, ParsedArgs& out);

// What a subcommand's command line holds besides its options.
struct CommandShape {
  std::string_view command;
  std::span<const OptionSpec> options;
  std::size_t positional = 1;        // how many file names
  std::string_view positional_what;  // how a usage error names them
  std::string_view output_example;   // when not empty, -o is required; the usage error's example
};

// Parses `args` for a subcommand of the given shape. Returns the exit status when the
// command ends here: after printing `help` for -h/--help, or a usage error line.
std::optional<int> ParseCommand(const CommandShape& shape, const std::vector<std::string>& args,
                                const std::string& help, ParsedArgs& parsed, zrk::Console& console);

// A decimal integer in min..max, the whole text; nothing otherwise.
std::optional<int> ParseInt(std::string_view text, int min, int max);

}  // namespace zrk::tool
