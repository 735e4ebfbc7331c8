// Interprets one stripped script line as one assignment to the resource set.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string_view>

#include "base/console.h"
#include "base/file_system.h"
#include "base/header_layout.h"
#include "base/resource_set.h"

namespace zrk {

// The key a stripped line names, found as ApplyScriptLine finds it.
struct LineKey {
  const ScriptKey* key = nullptr;  // nullptr when the line names none
  int char_no = 0;                 // for a character key: the number after "Char" (1..4)
  bool bad_char_no = false;        // the number after "Char" is no character's (a bad value)
};
LineKey FindLineKey(std::string_view line);

// Whether `key` stands at `pos` in `line`, compared over its length without regard to ASCII case.
bool KeyAt(std::string_view line, std::size_t pos, std::string_view key);

// Applies `line` (no blanks, comment or line end left; it ends at the view's end).
// Returns 0 when applied, -1 for a syntax error, -2 for a bad value.
std::int16_t ApplyScriptLine(ResourceSet& set, std::string_view line, FileSystem& fs, Console& console);

}  // namespace zrk
