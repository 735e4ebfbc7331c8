// The tests' JSON reader: what it accepts and decodes, what it refuses, and that it reads
// back every string the tool's JSON writer can produce.
#include "support/json_reader.h"

#include <gtest/gtest.h>

#if defined(ZRKTOOL_PATH)
#include "zrktool/text/json_writer.h"
#endif

namespace zrk::test {
namespace {

// In the unit tests a misused JSON value is a test failure, not the end of the run.
const bool kReportMisuse = [] {
  SetJsonMisuseHandler([](const std::string& what) { ADD_FAILURE() << "JSON: " << what; });
  return true;
}();

TEST(JsonReader, ReadsValuesAndDecodesEscapes) {
  const std::optional<JsonValue> d = ParseJson(
      " {\"a\": [1, -2, 3.5, 1e2, true, false, null], \"s\": \"q\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\u30bd"
      "\\ud83d\\ude00\xE3\x81\x82\", \"o\": {}, \"e\": []}\n");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->size(), 4u);
  EXPECT_EQ((*d)["a"][0].Int(), 1);
  EXPECT_EQ((*d)["a"][1].Int(), -2);
  EXPECT_EQ((*d)["a"][2].Number(), 3.5);
  EXPECT_EQ((*d)["a"][3].Number(), 100.0);
  EXPECT_EQ((*d)["a"][3].type(), JsonValue::Type::kNumber);
  EXPECT_TRUE((*d)["a"][4].Bool());
  EXPECT_FALSE((*d)["a"][5].Bool());
  EXPECT_TRUE((*d)["a"][6].IsNull());
  EXPECT_EQ((*d)["s"].String(), "q\"\\/\b\f\n\r\t\xC3\xA9\xE3\x82\xBD\xF0\x9F\x98\x80\xE3\x81\x82");
  EXPECT_EQ((*d)["o"].type(), JsonValue::Type::kObject);
  EXPECT_EQ((*d)["e"].size(), 0u);
  EXPECT_FALSE(d->Has("x"));
}

TEST(JsonReader, RefusesWhatIsNoDocument) {
  for (const char* text : {"", "{", "[1,]", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "[1] 2", "01", "1.", "-",
                           "1e", "tru", "\"a", "\"\\x\"", "\"\\u12\"", "\"\\ud800\"", "\"\\udc00\"",
                           "\"a\nb\"", "\"\xC3\"", "\"\xED\xA0\x80\"", "{\"a\":1,\"a\":2}", "'a'"}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(ParseJson(text, &error));
    EXPECT_NE(error, "");
  }
  // Deep nesting is refused, not recursed into without end.
  EXPECT_FALSE(ParseJson(std::string(100000, '[') + std::string(100000, ']')));
}

#if defined(ZRKTOOL_PATH)
TEST(JsonReader, ReadsBackWhatTheToolWrites) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"plain", "Night-sea", "Night-sea"},
      {"quote and backslash", "a\"b\\c", "a\"b\\c"},
      {"control bytes", std::string("\x01\x1F\x7F\n\t", 5), std::string("\x01\x1F\x7F\n\t", 5)},
      {"NUL", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"kana", "\xE3\x82\xBD", "\xE3\x82\xBD"},
      {"faulty UTF-8", "a\xFF\xC3", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<JsonValue> d = ParseJson(tool::JsonQuote(c.in));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->String(), c.want);
  }
}
#endif

}  // namespace
}  // namespace zrk::test
