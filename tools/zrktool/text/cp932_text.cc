// CP932 to UTF-8 one character at a time, so that a faulty byte costs only itself.
#include "zrktool/text/cp932_text.h"

#include "zrktool/text/cp932_decoder.h"

namespace zrk::tool {

namespace {

// U+FFFD REPLACEMENT CHARACTER in UTF-8.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

std::string Cp932ToUtf8(std::string_view text) {
  std::string out;
  Cp932Decoder decoder;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // ASCII needs no table, and a missing converter still leaves the ASCII readable.
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A CP932 character is one or two bytes: take the shortest that converts.
    std::size_t len = 1;
    while (len <= 2 && i + len <= text.size() && !decoder.Append(text.substr(i, len), out)) ++len;
    if (len <= 2 && i + len <= text.size()) {
      i += len;
    } else {
      out += kReplacement;
      ++i;
    }
  }
  return out;
}

}  // namespace zrk::tool
