// The encoder's table is made once, when the first non-ASCII text comes, by decoding every
// single- and double-byte code.
#include "zrktool/text/cp932_encoder.h"

#include <cstdint>
#include <map>

#include "base/utf8.h"
#include "zrktool/text/cp932_text.h"

namespace zrk::tool {

namespace {

// U+FFFD in UTF-8, which Cp932ToUtf8 yields for a byte that starts no valid character.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The local static is built on the first call, exactly once even when several threads arrive
// together.
const std::map<std::string, std::string>& EncoderTable() {
  static const std::map<std::string, std::string> table = [] {
    std::map<std::string, std::string> t;
    const auto add = [&t](std::string code, bool yields) {
      const std::string text = Cp932ToUtf8(code);
      // A code counts only when it decodes to one whole character; an invalid pair that gives two
      // characters is dropped here.
      if (text == kReplacement || Utf8SequenceLength(text) != text.size()) return;
      auto [it, fresh] = t.emplace(text, code);
      if (!fresh && yields) return;
      if (!fresh) {
        // Codes come in ascending order, so a 0xED or 0xEE code is stored before its twin at 0xFA
        // and is replaced here; a code with another lead stays.
        const auto lead = static_cast<unsigned char>(it->second[0]);
        if (lead == 0xED || lead == 0xEE) it->second = code;
      }
    };
    // ASCII is left out because Utf8ToCp932 copies one-byte sequences itself.
    for (int b = 0xA1; b <= 0xDF; ++b) add(std::string(1, static_cast<char>(b)), false);
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (lead >= 0xA0 && lead < 0xE0) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        add(std::string{static_cast<char>(lead), static_cast<char>(trail)}, lead == 0xED || lead == 0xEE);
      }
    }
    return t;
  }();
  return table;
}

}  // namespace

std::optional<std::string> Utf8ToCp932(std::string_view utf8, std::string* missing) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = Utf8SequenceLength(utf8.substr(i));
    if (n == 0) {
      // A malformed byte is reported in readable form: 0xE3 becomes the four characters \xE3.
      if (missing) *missing = "\\x" + std::string(1, "0123456789ABCDEF"[static_cast<unsigned char>(utf8[i]) >> 4]) +
                              "0123456789ABCDEF"[static_cast<unsigned char>(utf8[i]) & 15];
      return std::nullopt;
    }
    if (n == 1) {
      out += utf8[i];
    } else {
      const std::string character(utf8.substr(i, n));
      const auto& table = EncoderTable();
      const auto it = table.find(character);
      if (it == table.end()) {
        if (missing) *missing = character;
        return std::nullopt;
      }
      out += it->second;
    }
    i += n;
  }
  return out;
}

}  // namespace zrk::tool
