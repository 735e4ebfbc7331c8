// The JSON reader of the tests: recursive descent over the document text.
#include "support/json_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/utf8.h"

namespace zrk::test {

namespace {

// Parses JSON text into a tree of JsonValue and answers typed reads of that tree. The parser moves
// one position through the text: each parsing method starts at the first character of its
// construct and, on success, leaves the position just behind it. A failure records its reason and
// travels up as false until Document adds the byte position. Reads of the wrong type or of a
// missing element go to one replaceable handler; if it returns, the caller gets a default value.
void AbortOnMisuse(const std::string& what) {
  std::fprintf(stderr, "JSON value misused: %s\n", what.c_str());
  std::abort();
}

// Shared by all values: a handler stays in force until another one is set.
JsonMisuseHandler g_misuse = AbortOnMisuse;

// A static object, because operator[] returns a reference that must outlive the call.
const JsonValue& NullValue() {
  static const JsonValue null;
  return null;
}

// The names carry their article so that Expect can build "a string expected, found null".
const char* TypeName(JsonValue::Type type) {
  switch (type) {
    case JsonValue::Type::kNull:
      return "null";
    case JsonValue::Type::kBool:
      return "a boolean";
    case JsonValue::Type::kNumber:
      return "a number";
    case JsonValue::Type::kString:
      return "a string";
    case JsonValue::Type::kArray:
      return "an array";
    case JsonValue::Type::kObject:
      return "an object";
  }
  return "?";
}

}  // namespace

// Holds only a view, so the text must live as long as the parser. The position starts at 0 and is
// never reset, so one parser reads one document.
class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}

  std::optional<JsonValue> Document(std::string* error) {
    JsonValue value;
    SkipSpace();
    if (Value(value, 0)) {
      SkipSpace();
      // For "1 2" the value ends before the blank and the position stops at 2, so the error reads
      // "at byte 2: text after the document".
      if (pos_ == text_.size()) return value;
      Fail("text after the document");
    }
    if (error != nullptr) *error = "at byte " + std::to_string(pos_) + ": " + error_;
    return std::nullopt;
  }

 private:
  // Deep enough for any document a test reads; deeper is refused rather than recursed.
  static constexpr int kMaxDepth = 64;

  // Keeps the first reason, and returns false so that a caller can fail in one statement.
  bool Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    return false;
  }

  void SkipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }

  bool Literal(std::string_view word) {
    // substr shortens the word at the end of the text, so "tru" compares unequal instead of being
    // read past its end. What follows the word is left to the caller: "truex" fails there.
    if (text_.substr(pos_, word.size()) != word) return Fail("unknown literal");
    pos_ += word.size();
    return true;
  }

  // Picks the parser by the first character alone. `out` must be a fresh value, since the members
  // and characters are appended to it; after a failure it may be half filled, and Document drops
  // it.
  bool Value(JsonValue& out, int depth) {
    // The outermost value has depth 0, so 65 arrays inside one another pass and the 66th is
    // refused.
    if (depth > kMaxDepth) return Fail("nested too deeply");
    if (pos_ >= text_.size()) return Fail("the document ends where a value belongs");
    switch (text_[pos_]) {
      case '{':
        return Object(out, depth);
      case '[':
        return ArrayValue(out, depth);
      case '"':
        out.type_ = JsonValue::Type::kString;
        return StringValue(out.string_);
      case 't':
        out.type_ = JsonValue::Type::kBool;
        out.bool_ = true;
        return Literal("true");
      case 'f':
        out.type_ = JsonValue::Type::kBool;
        out.bool_ = false;
        return Literal("false");
      case 'n':
        out.type_ = JsonValue::Type::kNull;
        return Literal("null");
      default:
        return NumberValue(out);
    }
  }

  bool Object(JsonValue& out, int depth) {
    out.type_ = JsonValue::Type::kObject;
    ++pos_;
    SkipSpace();
    // The empty object is settled before the loop, so the loop can demand a member after each
    // comma: {"a":1,} fails at the brace.
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') return Fail("a member name must be a string");
      std::string key;
      if (!StringValue(key)) return false;
      for (const auto& member : out.members_) {
        if (member.first == key) return Fail("member \"" + key + "\" given twice");
      }
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != ':') return Fail("':' expected after a member name");
      ++pos_;
      SkipSpace();
      JsonValue value;
      if (!Value(value, depth + 1)) return false;
      // The key is moved away here, so the duplicate check has to come first.
      out.members_.emplace_back(std::move(key), std::move(value));
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return Fail("',' or '}' expected in an object");
    }
  }

  bool ArrayValue(JsonValue& out, int depth) {
    out.type_ = JsonValue::Type::kArray;
    ++pos_;
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      SkipSpace();
      JsonValue value;
      // After a trailing comma, as in [1,], this meets the bracket and fails with "a value
      // expected".
      if (!Value(value, depth + 1)) return false;
      out.array_.push_back(std::move(value));
      SkipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return Fail("',' or ']' expected in an array");
    }
  }

  bool Hex4(std::uint32_t& out) {
    // The position never passes the end of the text, so the subtraction cannot wrap.
    if (text_.size() - pos_ < 4) return Fail("a \\u escape needs four hex digits");
    out = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text_[pos_++];
      out <<= 4;
      if (c >= '0' && c <= '9') {
        out |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        out |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        out |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return Fail("a \\u escape needs four hex digits");
      }
    }
    return true;
  }

  bool StringValue(std::string& out) {
    ++pos_;  // the opening quote
    for (;;) {
      if (pos_ >= text_.size()) return Fail("a string is not closed");
      const auto c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c < 0x20) return Fail("a raw control character in a string");
      if (c >= 0x80) {
        // Bytes from 0x80 up are checked and copied one whole sequence at a time, so a decoded
        // string holds no broken UTF-8 from the raw text.
        const std::size_t n = Utf8SequenceLength(text_.substr(pos_));
        if (n == 0) return Fail("invalid UTF-8 in a string");
        out.append(text_.substr(pos_, n));
        pos_ += n;
        continue;
      }
      // Steps over the character before looking at it, so after a backslash the position is at the
      // escape letter.
      ++pos_;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (pos_ >= text_.size()) return Fail("a string ends in an escape");
      const char e = text_[pos_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          // A low half is valid only right behind a high one, where the branch below consumes it;
          // met here it stands alone.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return Fail("a lone low surrogate");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            std::uint32_t low = 0;
            if (text_.substr(pos_, 2) != "\\u") return Fail("a high surrogate without its low half");
            pos_ += 2;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("a high surrogate without its low half");
            // Each half brings 10 bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(static_cast<char32_t>(cp), out);
          break;
        }
        default:
          return Fail(std::string("unknown escape \\") + e);
      }
    }
  }

  // Checks the grammar by hand before converting, because strtod alone would also take forms that
  // JSON forbids, such as "+1", ".5", "inf" or hexadecimal. Value sends any unknown first
  // character here, so a stray letter is reported as "a value expected".
  bool NumberValue(JsonValue& out) {
    const std::size_t start = pos_;
    const auto digit = [&] { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; };
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    if (!digit()) return Fail("a value expected");
    if (text_[pos_] == '0') {
      ++pos_;
      // "0", "-0" and "0.5" pass; "01" does not.
      if (digit()) return Fail("a number with a leading zero");
    } else {
      while (digit()) ++pos_;
    }
    bool integer = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      integer = false;
      ++pos_;
      if (!digit()) return Fail("digits expected after '.'");
      while (digit()) ++pos_;
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      integer = false;
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (!digit()) return Fail("digits expected in an exponent");
      while (digit()) ++pos_;
    }
    // The conversions need a terminated string, which a view into the text is not.
    const std::string number(text_.substr(start, pos_ - start));
    out.type_ = JsonValue::Type::kNumber;
    out.number_ = std::strtod(number.c_str(), nullptr);
    if (integer) {
      // strtoll reports overflow only through errno and never clears it. 9223372036854775808
      // therefore leaves integer_ empty, while number_ still holds its approximate value.
      errno = 0;
      const long long value = std::strtoll(number.c_str(), nullptr, 10);
      if (errno == 0) out.integer_ = value;
    }
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
};

void SetJsonMisuseHandler(JsonMisuseHandler handler) { g_misuse = handler; }

bool JsonValue::Expect(Type type) const {
  if (type_ == type) return true;
  g_misuse(std::string(TypeName(type)) + " expected, found " + TypeName(type_));
  return false;
}

bool JsonValue::Bool() const { return Expect(Type::kBool) && bool_; }

double JsonValue::Number() const { return Expect(Type::kNumber) ? number_ : 0; }

std::int64_t JsonValue::Int() const {
  if (!Expect(Type::kNumber)) return 0;
  // Reached for 1.0, 1e3 or an integer beyond 64 bits: they are numbers, but integer_ is empty, so
  // the result is 0 if the handler returns.
  if (!integer_) g_misuse("an integer expected, found " + std::to_string(number_));
  return integer_.value_or(0);
}

const std::string& JsonValue::String() const {
  // Static, so that the returned reference stays valid after a misuse.
  static const std::string empty;
  return Expect(Type::kString) ? string_ : empty;
}

const std::vector<JsonValue>& JsonValue::Array() const {
  static const std::vector<JsonValue> empty;
  return Expect(Type::kArray) ? array_ : empty;
}

const std::vector<std::pair<std::string, JsonValue>>& JsonValue::Members() const {
  static const std::vector<std::pair<std::string, JsonValue>> empty;
  return Expect(Type::kObject) ? members_ : empty;
}

const JsonValue& JsonValue::operator[](int index) const {
  // On a value that is not an array, Array() reports the misuse and gives an empty vector, so a
  // handler that returns is called a second time for the missing element.
  const std::vector<JsonValue>& elements = Array();
  if (index >= 0 && static_cast<std::size_t>(index) < elements.size()) return elements[static_cast<std::size_t>(index)];
  g_misuse("no element " + std::to_string(index) + " in an array of " + std::to_string(elements.size()));
  return NullValue();
}

const JsonValue& JsonValue::operator[](const std::string& key) const {
  for (const auto& member : Members()) {
    if (member.first == key) return member.second;
  }
  g_misuse("no member \"" + key + "\"");
  return NullValue();
}

bool JsonValue::Has(const std::string& key) const {
  // Unlike operator[], this never reports a misuse, so it can be asked of any value before a
  // member is read.
  if (type_ != Type::kObject) return false;
  for (const auto& member : members_) {
    if (member.first == key) return true;
  }
  return false;
}

std::size_t JsonValue::size() const {
  // Strings and numbers give 0 too, without a misuse.
  return type_ == Type::kArray ? array_.size() : type_ == Type::kObject ? members_.size() : 0;
}

std::optional<JsonValue> ParseJson(std::string_view text, std::string* error) {
  // The tree owns copies of its strings, so it may outlive `text`.
  return JsonParser(text).Document(error);
}

}  // namespace zrk::test
