// The digits zrktool writes in its text (hexadecimal bytes and words, dates and times):
// the same as printf's zero-padded "%0*X" and "%0*u" for every width the text uses.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "zrktool/text/tool_messages.h"

namespace zrk::tool {
namespace {

std::string Printf(const char* format, int digits, std::uint32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, format, digits, static_cast<unsigned>(value));
  return text;
}

TEST(ToolDigitsTest, MatchesPrintfOverSmallValuesAndEveryWidth) {
  for (int digits = 0; digits <= 10; ++digits) {
    for (std::uint32_t v = 0; v < 0x11000; ++v) {
      ASSERT_EQ(msg::HexDigits(v, digits), Printf("%0*X", digits, v)) << v << " " << digits;
      ASSERT_EQ(msg::DecimalDigits(v, digits), Printf("%0*u", digits, v)) << v << " " << digits;
    }
  }
}

TEST(ToolDigitsTest, MatchesPrintfAtTheEdgesOfTheRange) {
  for (std::uint32_t v : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu, 0x10000000u, 0x0FFFFFFFu, 999999999u, 1000000000u}) {
    for (int digits : {0, 1, 8, 10, 12}) {
      EXPECT_EQ(msg::HexDigits(v, digits), Printf("%0*X", digits, v));
      EXPECT_EQ(msg::DecimalDigits(v, digits), Printf("%0*u", digits, v));
    }
  }
}

}  // namespace
}  // namespace zrk::tool

#endif  // ZRKTOOL_PATH
