// The compiler's pipeline, from the command line to the exit status.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"
#include "base/random_source.h"
#include "base/resource_set.h"

namespace zrk {

// What the process hands the compiler.
struct DriverInput {
  std::vector<std::string> args;                  // the arguments after the program name
  std::optional<std::string> source_date_epoch;   // the variable's value when it is set
  std::time_t now = 0;                            // the current time, for the seed
};

// Parses a SOURCE_DATE_EPOCH value: its low 16 bits when it is a non-negative decimal
// integer (any number of digits), nothing otherwise.
std::optional<std::uint16_t> ParseSourceDateEpoch(const std::string& value);

// The phases of one compilation after the banner and the command line: reads `script` into
// `set` (fresh from InitResourceSet), probes, places, seeds, lays out and writes. Returns 0,
// or -1 after printing why; `set` holds what the phases made of it either way.
std::int16_t CompileScript(ResourceSet& set, const std::string& script, RandomSource& random, FileSystem& fs,
                           Console& console);

// The phases after the script was read into `set`: probe, placement, seeding, layout and
// writing. Returns 0, or -1 after printing why.
std::int16_t BuildResourceFile(ResourceSet& set, const std::string& script, RandomSource& random, FileSystem& fs,
                               Console& console);

// Runs one compilation and returns the exit status (0 or 255).
int RunZrkmake(const DriverInput& input, FileSystem& fs, Console& console);

}  // namespace zrk
