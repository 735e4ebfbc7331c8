// The script reader run backwards: the lines of a script that the reader stores back into a
// given header, written through the same key table (base/header_layout.h) that the reader
// reads, only for the keys whose fields differ from their defaults.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/resource_set.h"

namespace zrk {

// What a script names beside the header's fields: its image files, in "FileName" order;
// which of them each character's two patterns show; and which characters' positions the
// compiler drew at random, so that the script leaves them out.
struct ScriptPlan {
  std::vector<std::string> file_names;
  std::array<std::array<int, 2>, kMaxChars> uses{};  // indexes into file_names
  unsigned drawn = 0;                                // bit j for character j + 1
};

// The script's lines, CP932 and without line ends: the global keys in the key table's order,
// then the file names, then each character's keys after a comment line that describes it.
// A value that no script can hold (a text byte the reader drops or stops at, a number
// outside the key's range) is written as near as the reader allows, the stored text shown
// in a comment before it.
std::vector<std::string> ScriptLines(const ResourceHeader& header, const ScriptPlan& plan);

// The plane exchange (0, 1, 2, or -1 for none) whose table is nearest to `table`: the one
// that gives the most of its six entries, no exchange first among equals.
int NearestExchangedPlane(const PlaneTable& table);

}  // namespace zrk
