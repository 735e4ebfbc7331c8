// CP932 to UTF-8 one character at a time, so that a faulty byte costs only itself.
#include "base/cp932_decoder.h"

namespace zrk {

namespace {

// U+FFFD REPLACEMENT CHARACTER in UTF-8.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

}  // namespace

std::size_t AppendCp932Character(std::string_view text, Cp932Decoder& decoder, std::string& out) {
  if (static_cast<unsigned char>(text[0]) < 0x80) {
    out += text[0];
    return 1;
  }
  for (std::size_t len = 1; len <= 2 && len <= text.size(); ++len) {
    if (decoder.Append(text.substr(0, len), out)) return len;
  }
  out += kReplacement;
  return 1;
}

std::string DecodeCp932(std::string_view text, Cp932Decoder& decoder) {
  std::string out;
  out.reserve(text.size() * 3 / 2);
  for (std::size_t i = 0; i < text.size();) i += AppendCp932Character(text.substr(i), decoder, out);
  return out;
}

}  // namespace zrk
