// A small strict JSON reader for the tests and the fuzz targets: it parses a whole document
// (RFC 8259) into a tree, so that they can check the structure and the values of what a
// program printed without a second language. It shares nothing with the tool's JSON writer.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zrk::test {

// Called when a value is used as what it is not (a string read as a number, a missing
// member or element). The default prints the reason and aborts; the unit tests report a
// test failure instead (json_reader_test.cc).
using JsonMisuseHandler = void (*)(const std::string& what);
void SetJsonMisuseHandler(JsonMisuseHandler handler);

class JsonValue {
 public:
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };

  Type type() const { return type_; }
  bool IsNull() const { return type_ == Type::kNull; }
  // The value as the given type; a misuse (and a default value) when it is of another type.
  bool Bool() const;
  double Number() const;
  // A number that is an integer (no fraction or exponent in the text).
  std::int64_t Int() const;
  const std::string& String() const;  // decoded to UTF-8
  const std::vector<JsonValue>& Array() const;
  // An object's members in document order.
  const std::vector<std::pair<std::string, JsonValue>>& Members() const;
  // An array element or an object member; a misuse (and a null) when it is missing.
  const JsonValue& operator[](int index) const;
  const JsonValue& operator[](const std::string& key) const;
  const JsonValue& operator[](const char* key) const { return (*this)[std::string(key)]; }
  bool Has(const std::string& key) const;
  std::size_t size() const;

 private:
  friend class JsonParser;
  bool Expect(Type type) const;
  Type type_ = Type::kNull;
  bool bool_ = false;
  double number_ = 0;
  std::optional<std::int64_t> integer_;
  std::string string_;
  std::vector<JsonValue> array_;
  std::vector<std::pair<std::string, JsonValue>> members_;
};

// Parses `text` as one JSON document; nothing, with `error` set to where and why, when it
// is not one (trailing text, a faulty escape, raw control characters, invalid UTF-8,
// a duplicate member name).
std::optional<JsonValue> ParseJson(std::string_view text, std::string* error = nullptr);

}  // namespace zrk::test
