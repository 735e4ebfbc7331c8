// File names in zrktool's text output, which is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zrk::tool {

// `name` as it shows in a line of UTF-8 text: as it is when it is well-formed UTF-8, and
// read as CP932 otherwise (the names of files from a CP932 system); then with every control
// character written out (\xHH, or \uHHHH for U+0080 to U+009F), so that no byte of a name
// can act on the terminal or break the line.
std::string ShownName(std::string_view name);

// `name` as UTF-8 text, decoded as ShownName decodes it but with its controls kept, for a
// form (JSON) that escapes them itself.
std::string NameUtf8(std::string_view name);

}  // namespace zrk::tool
