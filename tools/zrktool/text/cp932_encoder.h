// Text to CP932 (Shift-JIS, code page 932) bytes, for names that are stored in CP932.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zrk::tool {

// The CP932 bytes of the UTF-8 text `utf8`, or nothing when it is not well-formed UTF-8 or
// holds a character that CP932 has no code for; `missing` then holds that character (as
// UTF-8). The table is the system decoder's (cp932_text.h) read backwards: where two codes
// decode to one character the first wins, except that the NEC-selected IBM extensions (lead
// bytes 0xED and 0xEE) give way to the IBM extensions, as CP932 encoders do.
std::optional<std::string> Utf8ToCp932(std::string_view utf8, std::string* missing = nullptr);

}  // namespace zrk::tool
