// Random valid scripts with their images, from a seeded generator, for round-trip tests:
// one to four characters, images of all three formats (IG files with padding bits set at
// times), files shared between characters of different sizes, given and drawn positions,
// motion values, texts, palettes and plane exchanges.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zrk::test {

struct GeneratedScript {
  std::string script_name = "gen.zrc";
  std::map<std::string, std::vector<std::uint8_t>> files;  // the script and its images
  unsigned drawn = 0;  // bit j: character j + 1 has no position in the script
};

// The same seed always gives the same script. Every script compiles.
GeneratedScript GenerateScript(std::uint32_t seed);

}  // namespace zrk::test
