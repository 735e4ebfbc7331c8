// CP932 characters through the C library's iconv.
#include <iconv.h>

#include <cstdint>

#include "base/cp932_decoder.h"

namespace zrk {

namespace {

// What iconv_open returns on failure.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));

}  // namespace

Cp932Decoder::Cp932Decoder() {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  // A failed open is stored as null, so the destructor has nothing to close and Append refuses
  // every character.
  state_ = cd == kNoConverter ? nullptr : cd;
}

Cp932Decoder::~Cp932Decoder() {
  if (state_ != nullptr) iconv_close(static_cast<iconv_t>(state_));
}

bool Cp932Decoder::Append(std::string_view character, std::string& out) {
  if (state_ == nullptr || character.empty() || character.size() > 2) return false;
  iconv_t cd = static_cast<iconv_t>(state_);
  char in_buf[2] = {character[0], character.size() == 2 ? character[1] : '\0'};
  char out_buf[8];
  char* in_ptr = in_buf;
  char* out_ptr = out_buf;
  std::size_t in_left = character.size();
  std::size_t out_left = sizeof out_buf;
  // The converter is reused between calls; this all-null call returns it to its initial state, so
  // a character that failed earlier cannot affect this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Leftover input counts as failure too. Output goes to the local buffer first, so `out` is
  // unchanged when false is returned.
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) || in_left != 0)
    return false;
  out.append(out_buf, static_cast<std::size_t>(out_ptr - out_buf));
  return true;
}

}  // namespace zrk
