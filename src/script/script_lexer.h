// The script's lexical rules, in one place for the compile's reader and for the check:
// line feeds end lines, carriage returns are dropped, 0x1A ends the input, ';' starts a
// comment, blanks are dropped everywhere, and a stripped line holds at most kMaxLineLength
// bytes. Each kept byte remembers the column it stood in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_system.h"

namespace zrk {

// Longest stripped line that is applied.
constexpr std::size_t kMaxLineLength = 255;

// One line as the reader cuts it.
struct LexedLine {
  long long number = 0;      // 1-based, counting every line of the input
  std::size_t begin = 0;     // the byte offset of the line's first byte in the input
  std::string text;          // blanks, comment and carriage returns removed; at most kMaxLineLength
  std::vector<int> columns;  // the 1-based column of each byte of `text` in the line as written
  int length = 0;            // the bytes of the line before its line feed, carriage returns included
  bool ended = false;        // a line feed ends it
  bool too_long = false;     // a byte beyond kMaxLineLength was left (the compile refuses the line)
  int too_long_column = 0;   // the column of the first such byte
  int comment_column = 0;    // the column of the ';' that starts a comment, 0 without one
  int lone_cr_column = 0;    // the first carriage return not followed by a line feed, 0 without one
  std::string raw;           // with KeepRaw: the line's first bytes as written
};

// How the input ended.
enum class LexEnd { kNotYet, kEndOfInput, kMark, kReadError };

class ScriptLexer {
 public:
  static constexpr std::size_t kChunk = 65536;

  // Reads the file in chunks as they are needed, so that an endless input is never held whole.
  explicit ScriptLexer(InputFile& file);
  // Reads bytes held in memory.
  explicit ScriptLexer(std::span<const std::uint8_t> bytes);

  // Cuts the next line into `line`; false when the input has ended and no byte of a line is
  // left. A line the input ends in (no line feed after it) is returned with `ended` false. With
  // `stop_when_too_long` a line is returned as soon as it grows too long, so that an endless
  // line is never waited for; otherwise it is read to its line feed.
  bool Next(LexedLine& line, bool stop_when_too_long);

  // Keeps the first `max` bytes of each line as written in LexedLine::raw.
  void KeepRaw(std::size_t max) { keep_raw_ = max; }

  // After a 0x1A ended the input: reads the rest of it and counts its lines that hold
  // anything but blanks, line ends and further marks. `each_text`, when given, gets the text
  // of each line of the rest that keeps any, stripped as a line is (blanks, carriage returns,
  // the comment and further marks dropped; at most kMaxLineLength bytes) and cut at a zero
  // byte, as AppliedText gives it.
  long long LinesAfterMark(const std::function<void(std::string_view)>& each_text = {});

  LexEnd end() const { return end_; }
  // Where the 0x1A that ended the input stood (line 0 when none did).
  long long mark_line() const { return mark_line_; }
  int mark_column() const { return mark_column_; }

 private:
  // The next raw byte, or -1 when the input has ended (end_ then says how).
  int Get();
  bool Fill();

  InputFile* file_ = nullptr;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::span<const std::uint8_t> chunk_;
  std::size_t next_ = 0;
  long long lines_ = 0;  // line feeds read
  std::size_t consumed_ = 0;
  LexEnd end_ = LexEnd::kNotYet;
  long long mark_line_ = 0;
  int mark_column_ = 0;
  int pending_ = -2;  // a byte read ahead (after a carriage return), -2 when none
  std::size_t keep_raw_ = 0;
};

// The text the compile hands on of a line: nothing when no line feed ends it or nothing is
// left of it, else its text up to a zero byte, as a zero-terminated line would end.
std::optional<std::string_view> AppliedText(const LexedLine& line);

// The bytes with every carriage return and every 0x1A made a line feed, and a line feed put at
// the end: lexed, its lines are every line the script holds, those the compile applies and
// those it would apply once its line ends are mended and its 0x1A removed.
std::vector<std::uint8_t> EveryLineExposed(std::span<const std::uint8_t> bytes);

}  // namespace zrk
