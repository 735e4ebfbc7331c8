// zrktool diff: two resource files compared field by field (header values in the names
// `info` uses) and pixel by pixel (per pattern block: how many pixels differ and where).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/file_system.h"
#include "zrktool/resource/resource_report.h"

namespace zrk::tool {

// One header field whose bytes differ, with both values as text.
struct FieldDifference {
  std::string field;  // e.g. "Time", "SetPalet[3]", "Char2 DispX"
  std::string a;
  std::string b;
};

// One pattern (character 1..4, pattern 1 or 2) whose pixels differ. The box is inclusive
// and counts the padding bits of a row's last byte as pixels.
struct BlockDifference {
  int character = 0;
  int pattern = 0;
  std::uint32_t offset_a = 0;
  std::uint32_t offset_b = 0;
  int width_a = 0, height_a = 0, width_b = 0, height_b = 0;
  std::uint64_t pixels = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct ResourceDifferences {
  bool equal = true;  // the two files hold the same bytes
  std::vector<FieldDifference> fields;
  std::vector<BlockDifference> blocks;
  // Differences no field or block names: the file size, bytes outside every block.
  std::vector<std::string> other;
};

// Compares two resource files (each at least the 310-byte header).
ResourceDifferences DiffResources(const ResourceReport& a, const ResourceReport& b);

// The comparison as lines of text, and as one JSON document.
std::string DiffText(const std::string& name_a, const std::string& name_b, const ResourceDifferences& d);
std::string DiffJson(const std::string& name_a, const std::string& name_b, const ResourceDifferences& d);

// Runs `zrktool diff` with the arguments after "diff"; returns 0 when the files are equal,
// 1 when they differ, 2 when one cannot be read or is no resource file and for bad usage.
int RunDiff(const std::vector<std::string>& args, FileSystem& fs, Console& console);

}  // namespace zrk::tool
