// zrktool unpack: a resource file taken back to a script and one image per pattern block,
// such that zrkmake rebuilds the file byte for byte whenever a script can express it. The
// result is proved by compiling it in memory and comparing the output with the input.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/file_names.h"
#include "base/file_system.h"
#include "zrktool/commands/diff_command.h"
#include "zrktool/resource/resource_report.h"
#include "zrktool/commands/seed_search.h"

namespace zrk::tool {

// The format of the images: kIg, kPck or kMag.
using ImageFormat = ImageKind;

struct UnpackOptions {
  ImageFormat format = ImageFormat::kPck;  // preferred format of the images
  bool utf8 = false;                       // also write a UTF-8 copy of the script, for reading only
  std::uint32_t seeds = 0x10000;           // how many seeds the search tries (fewer when fuzzing)
};

// A file unpack writes, by its name inside the output folder.
struct UnpackedFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

struct UnpackResult {
  UnpackedFile script;                // NAME.zrc, CP932 with CR LF
  std::optional<UnpackedFile> reading_copy;  // NAME.utf8.txt, the script as UTF-8 (--utf8)
  std::vector<UnpackedFile> images;   // c1p1.pck ..., in the order the script names them
  std::optional<SeedMatch> seed;      // the seed that reproduces the drawn values
  bool seed_search_stopped = false;   // the search gave up before trying every seed
  std::vector<std::string> notes;     // blocks written in another format than the preferred one
  std::vector<std::string> seeded;    // seeded fields that depend on the seed when none matched
  bool exact = false;                 // compiling the script gives the input byte for byte
  std::string rebuild_refused;        // zrkmake's output (as UTF-8) when it refused the script
  ResourceDifferences differences;    // input (a) against the rebuilt file (b)
};

// Unpacks the resource file `source_name` taken apart in `report`.
UnpackResult Unpack(const ResourceReport& report, const std::string& source_name, const UnpackOptions& options);

// The script's name for a resource file: its name without folder and extension, + ".zrc".
std::string UnpackScriptName(const std::string& source_name);

// Runs `zrktool unpack` with the arguments after "unpack"; returns the exit status.
int RunUnpack(const std::vector<std::string>& args, FileSystem& fs, Console& console);

}  // namespace zrk::tool
