// CP932 to UTF-8 through the system's code page 932, one character at a time so that a
// faulty byte costs only itself. Windows' table and the C library's agree on every
// double-byte character; of the single bytes, Windows gives 0x80 (and 0xA0, 0xFD..0xFF) a
// character where the C library's table has none. Those bytes start no character in a
// Shift-JIS text, so both editions turn them into U+FFFD alike.
#include <windows.h>

#include "zrktool/cp932_text.h"

namespace zrk::tool {

namespace {

// U+FFFD REPLACEMENT CHARACTER in UTF-8.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

bool UnassignedSingleByte(unsigned char c) { return c == 0x80 || c == 0xA0 || c >= 0xFD; }

// Appends the UTF-8 form of the one CP932 character `bytes`; false when it is none.
bool AppendCharacter(const char* bytes, int length, std::string& out) {
  wchar_t wide[2];
  const int units = ::MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, length, wide, 2);
  if (units != 1) return false;
  char utf8[8];
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, 1, utf8, sizeof utf8, nullptr, nullptr);
  if (n <= 0) return false;
  out.append(utf8, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (!UnassignedSingleByte(c) && ::IsDBCSLeadByteEx(932, c) == 0 && AppendCharacter(&text[i], 1, out)) {
      ++i;
    } else if (i + 1 < text.size() && ::IsDBCSLeadByteEx(932, c) != 0 && AppendCharacter(&text[i], 2, out)) {
      i += 2;
    } else {
      out += kReplacement;
      ++i;
    }
  }
  return out;
}

}  // namespace zrk::tool
