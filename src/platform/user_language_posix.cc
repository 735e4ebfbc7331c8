// On POSIX systems the locale variables of the environment say everything.
#include "platform/user_language.h"

namespace zrk {

std::string SystemUiLanguage() { return std::string(); }

}  // namespace zrk
