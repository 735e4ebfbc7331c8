// Console text for UTF-8 readers: escaped controls and the mixed CP932 / UTF-8 reading.
#include "base/console_text.h"

#include "base/utf8.h"

namespace zrk {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IsLayout(unsigned char c) { return c == '\n' || c == '\t'; }

}  // namespace

std::string EscapeControls(std::string_view utf8, bool keep_layout) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if ((c < 0x20 || c == 0x7F) && !(keep_layout && IsLayout(c))) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0 &&
               static_cast<unsigned char>(utf8[i + 1]) >= 0x80) {
      // U+0080 to U+009F: CSI (U+009B) and its kin start sequences on some terminals.
      const auto low = static_cast<unsigned char>(utf8[++i]);
      out += "\\u00";
      out += kHex[low >> 4];
      out += kHex[low & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = Utf8SequenceLength(bytes.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string ConsoleTextAsUtf8(std::string_view text, Cp932Decoder& decoder) {
  std::string out;
  out.reserve(text.size() * 3 / 2);
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
    if (IsUtf8(text.substr(i, end - i))) {
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    // The run as CP932: its last character may take the ASCII byte behind it.
    while (i < end) i += AppendCp932Character(text.substr(i), decoder, out);
  }
  return EscapeControls(out, true);
}

}  // namespace zrk
