// The language the user's system is set to, for programs that choose the language of their
// texts. Each system has its own source for it.
#pragma once

#include <string>

namespace zrk {

// The user's UI language as a locale name such as "ja-JP" (Windows: GetUserDefaultUILanguage);
// "" where the environment's locale variables are the only source (POSIX systems).
std::string SystemUiLanguage();

}  // namespace zrk
