// UTF-8 sequences: how long a well-formed one is, and writing a code point as one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zrk {

// The length of the well-formed UTF-8 sequence at the start of `s` (1 for ASCII), or 0 when
// there is none (a stray continuation byte, an overlong form, a surrogate, a value above
// U+10FFFF, a sequence cut short).
std::size_t Utf8SequenceLength(std::string_view s);

// Appends the UTF-8 form of the code point `cp` (at most U+10FFFF) to `out`.
void AppendUtf8(char32_t cp, std::string& out);

}  // namespace zrk
