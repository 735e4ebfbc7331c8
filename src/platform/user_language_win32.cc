// The user's UI language on Windows, as its locale name ("ja-JP").
#include <windows.h>

#include "platform/user_language.h"
#include "platform/windows_names.h"

namespace zrk {

std::string SystemUiLanguage() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const LCID id = MAKELCID(::GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (::LCIDToLocaleName(id, name, LOCALE_NAME_MAX_LENGTH, 0) == 0) return std::string();
  return win::WideToUtf8(name);
}

}  // namespace zrk
