// CP932 to UTF-8 in the browser edition. The C library of the WebAssembly build has no
// CP932 converter (its Shift-JIS one lacks the extensions and would bring large tables),
// so each character goes through the JavaScript engine's Shift-JIS decoder, which decodes
// code page 932. As on the command line, one character is taken at a time, the shortest
// that decodes, and a faulty byte costs only itself.
#include <emscripten/emscripten.h>

#include "zrktool/text/cp932_text.h"

namespace {

// Decodes `size` bytes (1 or 2) as exactly one character and writes its UTF-8 to `out`
// (room for 4 bytes); returns the UTF-8 length, or 0 when they are not one character.
EM_JS(int, zrk_cp932_char, (const char* bytes, int size, char* out), {
  if (!Module['zrkShiftJis']) Module['zrkShiftJis'] = new TextDecoder('shift_jis');
  const text = Module['zrkShiftJis'].decode(HEAPU8.subarray(bytes, bytes + size));
  // The decoder passes 0x80 through as U+0080; code page 932 has no character there.
  if (Array.from(text).length !== 1 || text === '\ufffd' || text === '\u0080') return 0;
  const utf8 = new TextEncoder().encode(text);
  HEAPU8.set(utf8, out);
  return utf8.length;
});

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

namespace zrk::tool {

std::string Cp932ToUtf8(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out += text[i++];
      continue;
    }
    int got = 0;
    std::size_t len = 1;
    char utf8[4];
    for (; len <= 2 && i + len <= text.size() && got == 0; ++len) {
      got = zrk_cp932_char(text.data() + i, static_cast<int>(len), utf8);
    }
    if (got > 0) {
      out.append(utf8, static_cast<std::size_t>(got));
      i += len - 1;
    } else {
      out += kReplacement;
      ++i;
    }
  }
  return out;
}

}  // namespace zrk::tool
