// The lexical pass over a script: the rules the reader applies, with the columns of the bytes
// it keeps, for the compile and for the check alike.
#include "script/script_lexer.h"

#include <algorithm>
#include <optional>

namespace zrk {

// Both constructors feed the same byte source: Get drains chunk_ and calls Fill when it runs out.
// A file refills buffer_; a span in memory is one chunk that never refills. Next and
// LinesAfterMark both pull through Get, so they share one position in the input.
ScriptLexer::ScriptLexer(InputFile& file) : file_(&file), buffer_(new std::uint8_t[kChunk]) {}

ScriptLexer::ScriptLexer(std::span<const std::uint8_t> bytes) : chunk_(bytes) {}

bool ScriptLexer::Fill() {
  if (!file_) {
    end_ = LexEnd::kEndOfInput;
    return false;
  }
  const std::optional<std::size_t> got = file_->Read(buffer_.get(), kChunk);
  if (!got || *got == 0) {
    // A read of zero bytes is the normal end; no result at all is an error.
    end_ = got ? LexEnd::kEndOfInput : LexEnd::kReadError;
    return false;
  }
  chunk_ = std::span<const std::uint8_t>(buffer_.get(), *got);
  next_ = 0;
  return true;
}

int ScriptLexer::Get() {
  // Once end_ is set it sticks, so the file is not read again.
  if (end_ != LexEnd::kNotYet) return -1;
  if (next_ == chunk_.size() && !Fill()) return -1;
  ++consumed_;
  return chunk_[next_++];
}

bool ScriptLexer::Next(LexedLine& line, bool stop_when_too_long) {
  line.number = lines_ + 1;
  line.begin = consumed_ - (pending_ >= 0 ? 1 : 0);
  line.text.clear();
  line.columns.clear();
  line.length = 0;
  line.raw.clear();
  line.ended = line.too_long = false;
  line.too_long_column = line.comment_column = line.lone_cr_column = 0;
  bool comment = false;
  for (;;) {
    // A read-ahead of -1 is the end itself and is used as such; only -2 calls Get.
    int c = pending_ >= -1 ? pending_ : Get();
    pending_ = -2;
    if (c < 0) return line.length > 0;
    if (c == 0x1A) {
      // Text mode: nothing after the mark is read.
      end_ = LexEnd::kMark;
      mark_line_ = line.number;
      // The mark is not counted in length: after "ab" it stands in column 3.
      mark_column_ = line.length + 1;
      return line.length > 0;
    }
    if (c == '\n') {
      ++lines_;
      line.ended = true;
      return true;
    }
    const int column = ++line.length;
    if (line.raw.size() < keep_raw_) line.raw += static_cast<char>(c);
    if (c == '\r') {
      if (line.lone_cr_column == 0) {
        // Dropped like every carriage return; one that no line feed follows ends no line.
        pending_ = Get();
        if (pending_ >= 0 && pending_ != '\n' && pending_ != 0x1A) line.lone_cr_column = column;
      }
      continue;
    }
    if (comment) continue;
    if (c == ';') {
      comment = true;
      line.comment_column = column;
      continue;
    }
    if (c == ' ' || c == '\t') continue;
    // Blanks and comments never get here, so only the 256th kept byte makes a line too long.
    if (line.text.size() == kMaxLineLength) {
      if (!line.too_long) line.too_long_column = column;
      line.too_long = true;
      if (stop_when_too_long) return true;
      continue;
    }
    line.text += static_cast<char>(c);
    line.columns.push_back(column);
  }
}

long long ScriptLexer::LinesAfterMark(const std::function<void(std::string_view)>& each_text) {
  if (end_ != LexEnd::kMark) return 0;
  // Reopens Get just behind the mark. A second call returns 0, since the end is then no longer
  // kMark.
  end_ = LexEnd::kNotYet;
  long long lines = 0;
  bool content = false;
  bool comment = false;
  std::string text;
  const auto line_ends = [&] {
    // The text as the reader would apply it: up to a zero byte.
    text.resize(std::min(text.size(), text.find('\0')));
    if (each_text && !text.empty()) each_text(text);
    text.clear();
    comment = false;
  };
  for (int c; (c = Get()) >= 0;) {
    if (c == '\n') {
      lines += content;
      content = false;
      line_ends();
    } else if (c != ' ' && c != '\t' && c != '\r' && c != 0x1A) {
      // A ';' counts as content, so a line with only a comment is counted though its text stays
      // empty.
      content = true;
      comment = comment || c == ';';
      if (!comment && text.size() < kMaxLineLength) text += static_cast<char>(c);
    }
  }
  line_ends();
  return lines + content;
}

// The view points into `line` and lasts only until its text changes. A leading zero byte gives an
// empty view, not nullopt.
std::optional<std::string_view> AppliedText(const LexedLine& line) {
  if (!line.ended || line.text.empty()) return std::nullopt;
  const std::string_view text(line.text);
  return text.substr(0, text.find('\0'));
}

std::vector<std::uint8_t> EveryLineExposed(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
  for (std::uint8_t& c : out) {
    if (c == '\r' || c == 0x1A) c = '\n';
  }
  out.push_back('\n');
  return out;
}

}  // namespace zrk
