// JSON output: separators, indentation and string escapes.
#include "zrktool/text/json_writer.h"

#include "base/utf8.h"

namespace zrk::tool {

std::string JsonQuote(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x80) {
      // A document must be valid UTF-8: a faulty sequence becomes U+FFFD.
      const std::size_t n = Utf8SequenceLength(utf8.substr(i));
      if (n == 0) {
        out += "\\ufffd";
        // Skipping one byte, not more, lets the next byte be tested afresh, so a valid character
        // right behind a faulty byte is kept.
        ++i;
      } else {
        out += utf8.substr(i, n);
        i += n;
      }
      continue;
    }
    ++i;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Every other control character needs the \u form; DEL may stay.
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

void JsonWriter::BeforeValue() {
  // A value that follows its key stays on the key's line; Key has already written the comma and
  // the indentation for both.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  if (!level.empty) out_ += ',';
  level.empty = false;
  out_ += '\n';
  out_.append(2 * levels_.size(), ' ');
}

// Key goes through BeforeValue like a value does, then sets the flag that makes the next value
// skip its separator.
void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  out_ += JsonQuote(name);
  out_ += ": ";
  after_key_ = true;
}

void JsonWriter::BeginObject() {
  BeforeValue();
  out_ += '{';
  levels_.push_back({true, true});
}

void JsonWriter::BeginArray() {
  BeforeValue();
  out_ += '[';
  levels_.push_back({true, false});
}

// Needs an open level, since back() on an empty vector is undefined. The level is popped before
// indenting, so the bracket lines up with the line that opened it; an empty level closes at once,
// as {} or [].
void JsonWriter::Close(char bracket) {
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (!empty) {
    out_ += '\n';
    out_.append(2 * levels_.size(), ' ');
  }
  out_ += bracket;
  if (levels_.empty()) out_ += '\n';
}

void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::EndArray() { Close(']'); }

void JsonWriter::String(std::string_view utf8) {
  BeforeValue();
  out_ += JsonQuote(utf8);
  if (levels_.empty()) out_ += '\n';
}

void JsonWriter::Int(std::int64_t value) {
  BeforeValue();
  out_ += std::to_string(value);
  if (levels_.empty()) out_ += '\n';
}

void JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  if (levels_.empty()) out_ += '\n';
}

}  // namespace zrk::tool
