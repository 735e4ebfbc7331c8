// One CP932 character at a time, through the system's own tables (iconv on POSIX systems,
// code page 932 on Windows); each system has its own source for it.
#pragma once

#include <string>
#include <string_view>

namespace zrk::tool {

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

}  // namespace zrk::tool
