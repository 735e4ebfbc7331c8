// CP932 to UTF-8 through the system's decoder.
#include "zrktool/text/cp932_text.h"

#include "base/cp932_decoder.h"

namespace zrk::tool {

std::string Cp932ToUtf8(std::string_view text) {
  Cp932Decoder decoder;
  return DecodeCp932(text, decoder);
}

}  // namespace zrk::tool
