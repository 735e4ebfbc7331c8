// A resource file taken apart: its header, the pattern blocks that the characters' offsets
// and sizes imply, and the problems a check of the file itself finds. `info` prints it and
// `render` draws from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"
#include "base/resource_set.h"

namespace zrk::tool {

// One character pattern that reads a block: character 1..4, pattern 1 or 2.
struct PatternUse {
  int character = 0;
  int pattern = 0;
};

// A block of the pattern area, as the first character that reads it sizes it.
struct BlockEntry {
  std::uint32_t offset = 0;  // from the start of the pattern area (file offset 310)
  int width = 0;
  int height = 0;
  std::uint32_t size = 0;  // 3 x height x ((width + 7) / 8)
  std::vector<PatternUse> users;
};

struct ResourceReport {
  std::vector<std::uint8_t> bytes;  // the whole file
  ResourceHeader header;
  int used_chars = 0;              // the characters the display program shows: CharNo, at most 4
  std::vector<BlockEntry> blocks;  // ascending offsets
  std::vector<std::string> problems;

  // The block that character `char_index` (0-based) shows as pattern 1 or 2, when the
  // whole block lies inside the file; nullptr otherwise.
  const std::uint8_t* PatternBytes(int char_index, int pattern) const;
};

// Reads `name` and takes it apart. When the file cannot be opened, is shorter than the
// header, lacks the signature or is larger than any resource file (it is then read no
// further), returns the error line (from tool_messages) instead.
std::optional<std::string> LoadResourceReport(std::string_view command, FileSystem& fs,
                                              const std::string& name, ResourceReport& report);

// Takes apart the bytes of a resource file (at least the 310 header bytes).
ResourceReport InspectResource(std::vector<std::uint8_t> bytes);

// The offset of pattern 1 or 2 of a character record.
std::uint16_t PatternOffset(const CharRecord& record, int pattern);

}  // namespace zrk::tool
