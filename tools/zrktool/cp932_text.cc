// CP932 to UTF-8 through the C library's iconv, one character at a time so that a faulty
// byte costs only itself.
#include "zrktool/cp932_text.h"

#include <iconv.h>

#include <cstdint>

namespace zrk::tool {

namespace {

// What iconv_open returns on failure.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));

// U+FFFD REPLACEMENT CHARACTER in UTF-8.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

std::string Cp932ToUtf8(std::string_view text) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // ASCII needs no table, and a missing converter still leaves the ASCII readable.
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    bool done = false;
    if (cd != kNoConverter) {
      // A CP932 character is one or two bytes: try the shortest that converts.
      for (std::size_t len = 1; len <= 2 && i + len <= text.size() && !done; ++len) {
        char in_buf[2] = {text[i], len == 2 ? text[i + 1] : '\0'};
        char out_buf[8];
        char* in_ptr = in_buf;
        char* out_ptr = out_buf;
        std::size_t in_left = len;
        std::size_t out_left = sizeof out_buf;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1) &&
            in_left == 0) {
          out.append(out_buf, static_cast<std::size_t>(out_ptr - out_buf));
          i += len;
          done = true;
        }
      }
    }
    if (!done) {
      out += kReplacement;
      ++i;
    }
  }
  if (cd != kNoConverter) iconv_close(cd);
  return out;
}

}  // namespace zrk::tool
