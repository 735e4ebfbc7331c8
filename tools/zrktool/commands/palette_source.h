// The palettes that convert --palette and zrktool palette take: a script's SetPalet, a MAG
// file's palette, a palette PNG's, or the value of a SetPalet= line, each read by the
// compiler's own code where the compiler reads it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/console.h"
#include "base/file_system.h"

namespace zrk::tool {

// Reads the sixteen 0x0GRB entries of `source`: a name ending in .zrc is a script, read as
// zrkmake reads it (its SetPalet before any plane exchange); .mag a MAG file; .png a palette
// PNG (entries past its palette take the default palette's, components snapped to the grid);
// anything else the value of a "SetPalet=" line. Names in a script are found from the current
// folder, as zrkmake finds them. Returns the exit status after printing why (and, as UTF-8,
// what zrkmake says) when the source cannot be read.
std::optional<int> ReadPaletteSource(std::string_view command, const std::string& source, FileSystem& fs,
                                     Console& console, std::array<std::uint16_t, 16>& words);

// What the compiler printed into `compiler`, as UTF-8 lines.
std::string CompilerSaid(const BufferConsole& compiler);

}  // namespace zrk::tool
