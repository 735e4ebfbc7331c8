// Text for a reader whose console shows UTF-8: control characters written out so that no
// byte of a name can act on the terminal, and the compiler's CP932 console text, with the
// names in it, made readable.
#pragma once

#include <string>
#include <string_view>

#include "base/cp932_decoder.h"

namespace zrk {

// Well-formed UTF-8 `utf8` with each control character written out, so that a name cannot
// move the cursor, clear the screen or set the window's title: a C0 control or DEL as \xHH
// (ESC is \x1B), a C1 control (U+0080 to U+009F) as \uHHHH. Line feeds and tabs stay
// themselves when `keep_layout` is set.
std::string EscapeControls(std::string_view utf8, bool keep_layout);

// Whether all of `bytes` is well-formed UTF-8.
bool IsUtf8(std::string_view bytes);

// The compiler's console text as UTF-8. The text is CP932, but a name in it may be UTF-8 (a
// name typed on a UTF-8 system): each run of non-ASCII bytes that is well-formed UTF-8 stays
// as it is, and every other run is read as CP932 through `decoder`, whose characters may end
// in an ASCII byte. Control characters are then written out as EscapeControls does, line
// feeds and tabs kept.
std::string ConsoleTextAsUtf8(std::string_view text, Cp932Decoder& decoder);

}  // namespace zrk
