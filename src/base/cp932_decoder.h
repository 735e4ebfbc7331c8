// CP932 text read as UTF-8 through the system's own tables (iconv on POSIX systems, code
// page 932 on Windows), one character at a time; each system has its own source for the
// decoder (platform/cp932_decoder_*.cc).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zrk {

class Cp932Decoder {
 public:
  Cp932Decoder();
  ~Cp932Decoder();
  Cp932Decoder(const Cp932Decoder&) = delete;
  Cp932Decoder& operator=(const Cp932Decoder&) = delete;
  // Appends to `out` the UTF-8 form of `character`, one or two bytes that should make one
  // CP932 character; false (and `out` as it was) when they make none.
  bool Append(std::string_view character, std::string& out);

 private:
  void* state_ = nullptr;  // the system's converter, where it needs one
};

// Appends the UTF-8 form of the CP932 character at the start of `text` (not empty) and
// returns how many bytes it took: the shortest that make a character, or 1 when the first
// byte starts none, which then becomes U+FFFD. ASCII needs no table, so that a missing
// converter still leaves it readable.
std::size_t AppendCp932Character(std::string_view text, Cp932Decoder& decoder, std::string& out);

// The CP932 bytes `text` as UTF-8, a faulty byte costing only itself (U+FFFD): the result
// is always valid UTF-8.
std::string DecodeCp932(std::string_view text, Cp932Decoder& decoder);

}  // namespace zrk
