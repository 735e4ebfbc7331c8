// Reading the Shift-JIS (code page 932) texts of a resource file as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zrk::tool {

// The CP932 bytes `text` as UTF-8. A byte that starts no valid character becomes U+FFFD,
// so that the result is always valid UTF-8.
std::string Cp932ToUtf8(std::string_view text);

}  // namespace zrk::tool
