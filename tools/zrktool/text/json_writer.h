// A small writer of JSON documents: objects, arrays, strings, integers and booleans,
// indented by two spaces, with strings escaped as RFC 8259 requires.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zrk::tool {

class JsonWriter {
 public:
  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // The name of the next member of the enclosing object.
  void Key(std::string_view name);
  // A string value; bytes that are not well-formed UTF-8 are written as U+FFFD.
  void String(std::string_view utf8);
  void Int(std::int64_t value);
  void Bool(bool value);

  // Shorthands for a member with its value.
  void Member(std::string_view name, std::string_view value) {
    Key(name);
    String(value);
  }
  void Member(std::string_view name, std::int64_t value) {
    Key(name);
    Int(value);
  }
  void MemberBool(std::string_view name, bool value) {
    Key(name);
    Bool(value);
  }

  // The document so far; complete (and ending in a newline) once the outermost value closed.
  const std::string& Text() const { return out_; }

 private:
  // Writes the separator and indentation that come before a value or a key.
  void BeforeValue();
  void Close(char bracket);

  struct Level {
    bool empty = true;
    bool is_object = false;
  };
  std::string out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

// `utf8` as a quoted JSON string.
std::string JsonQuote(std::string_view utf8);

}  // namespace zrk::tool
