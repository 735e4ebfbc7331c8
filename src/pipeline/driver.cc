// The pipeline of one compilation: seed, defaults, banner, script, checks, layout, writing.
#include "pipeline/driver.h"

#include "check/pattern_layout.h"
#include "check/pattern_probe.h"
#include "check/placement.h"
#include "check/seeding.h"
#include "base/messages.h"
#include "base/random_source.h"
#include "base/resource_set.h"
#include "pipeline/resource_writer.h"
#include "script/script_reader.h"

namespace zrk {

// Turns one command line into an exit status, passing one ResourceSet and one random source by
// reference through the phases in turn. The first phase to return nonzero ends the run: its
// failure travels up as -1 and leaves as 255. A caller with a filled set can enter at
// BuildResourceFile.
std::optional<std::uint16_t> ParseSourceDateEpoch(const std::string& value) {
  if (value.empty()) return std::nullopt;
  std::uint32_t low = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    // Masking at each digit keeps the product within 32 bits for input of any length, and dropped
    // high bits never affect the low 16: "65537" goes from 6553 to 65537, stored as 1.
    low = (low * 10 + static_cast<std::uint32_t>(c - '0')) & 0xFFFF;
  }
  return static_cast<std::uint16_t>(low);
}

std::int16_t CompileScript(ResourceSet& set, const std::string& script, RandomSource& random, FileSystem& fs,
                           Console& console) {
  if (ReadScript(set, script, fs, console) != 0) return -1;
  return BuildResourceFile(set, script, random, fs, console);
}

std::int16_t BuildResourceFile(ResourceSet& set, const std::string& script, RandomSource& random, FileSystem& fs,
                               Console& console) {
  if (ProbePatternFiles(set, fs, console) != 0) return -1;
  // Placement and seeding share one random source, so their order decides which numbers each can
  // draw for a given seed.
  if (CheckPlacement(set, random, console) != 0) return -1;
  SeedCharacters(set, random);
  // Layout gets no console, so its failure is reported here.
  if (LayoutPatternArea(set) != 0) {
    console.Out(msg::PatternAreaTooLarge());
    return -1;
  }
  return WriteResourceFile(set, script, fs, console);
}

int RunZrkmake(const DriverInput& input, FileSystem& fs, Console& console) {
  constexpr int kFailure = 255;
  std::optional<std::uint16_t> seed;
  if (input.source_date_epoch) {
    seed = ParseSourceDateEpoch(*input.source_date_epoch);
  } else {
    seed = static_cast<std::uint16_t>(static_cast<std::uint64_t>(input.now) & 0xFFFF);
  }
  CRandom random(seed.value_or(0));

  ResourceSet set;
  InitResourceSet(set);
  console.Out(msg::Banner());
  // Tested only now so that the banner precedes the error; nothing has drawn from the fallback
  // seed 0.
  if (!seed) {
    console.Out(msg::BadSourceDateEpoch());
    return kFailure;
  }
  if (input.args.size() != 1) {
    console.Out(msg::Usage());
    return kFailure;
  }
  if (CompileScript(set, input.args[0], random, fs, console) != 0) return kFailure;
  console.Out(msg::Compleate());
  return 0;
}

}  // namespace zrk
