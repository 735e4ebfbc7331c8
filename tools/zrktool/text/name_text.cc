// A name for UTF-8 text: UTF-8 as it is, CP932 decoded, controls written out.
#include "zrktool/text/name_text.h"

#include "base/console_text.h"
#include "zrktool/text/cp932_text.h"

namespace zrk::tool {

std::string NameUtf8(std::string_view name) { return IsUtf8(name) ? std::string(name) : Cp932ToUtf8(name); }

std::string ShownName(std::string_view name) { return EscapeControls(NameUtf8(name), false); }

}  // namespace zrk::tool
