// CP932 characters through the system's code page 932. Windows' table and the C library's
// agree on every double-byte character; of the single bytes, Windows gives 0x80 (and 0xA0,
// 0xFD..0xFF) a character where the C library's table has none. Those bytes start no
// character in a Shift-JIS text, so they are refused here too and both editions show them
// as U+FFFD alike.
#include <windows.h>

#include "base/cp932_decoder.h"

namespace zrk {

namespace {

bool UnassignedSingleByte(unsigned char c) { return c == 0x80 || c == 0xA0 || c >= 0xFD; }

}  // namespace

Cp932Decoder::Cp932Decoder() = default;

Cp932Decoder::~Cp932Decoder() = default;

bool Cp932Decoder::Append(std::string_view character, std::string& out) {
  if (character.empty() || character.size() > 2) return false;
  const auto first = static_cast<unsigned char>(character[0]);
  if (character.size() == 1 && (UnassignedSingleByte(first) || ::IsDBCSLeadByteEx(932, first) != 0))
    return false;
  wchar_t wide[2];
  const int units = ::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, character.data(),
                                          static_cast<int>(character.size()), wide, 2);
  if (units != 1) return false;
  char utf8[8];
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, 1, utf8, sizeof utf8, nullptr, nullptr);
  if (n <= 0) return false;
  out.append(utf8, static_cast<std::size_t>(n));
  return true;
}

}  // namespace zrk
