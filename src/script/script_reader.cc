// The script's lexical layer: text-mode reading (carriage returns dropped, 0x1A ends the
// input), blanks and comments stripped, lines counted and handed to ApplyScriptLine.
#include "script/script_reader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/messages.h"
#include "script/script_keywords.h"

namespace zrk {

namespace {

// Reads bytes as a text-mode stream does: no carriage returns, nothing after 0x1A. The file
// is read in large chunks as they are needed, so that an endless input is never held whole.
class TextReader {
 public:
  static constexpr int kEnd = -1;
  static constexpr int kFailed = -2;
  static constexpr std::size_t kChunk = 65536;

  explicit TextReader(InputFile& file) : file_(file), chunk_(new std::uint8_t[kChunk]) {}

  // The next byte, kEnd at the end of the input or kFailed when the file could not be read.
  int Get() {
    for (;;) {
      if (next_ == length_ && !Fill()) return failed_ ? kFailed : kEnd;
      const std::uint8_t c = chunk_[next_++];
      if (c == '\r') continue;
      if (c == 0x1A) {
        // Nothing after the mark is read.
        ended_ = true;
        next_ = length_;
        return kEnd;
      }
      return c;
    }
  }

 private:
  bool Fill() {
    if (ended_) return false;
    const std::optional<std::size_t> got = file_.Read(chunk_.get(), kChunk);
    next_ = 0;
    length_ = got.value_or(0);
    if (length_ == 0) {
      ended_ = true;
      failed_ = !got;
    }
    return length_ > 0;
  }

  InputFile& file_;
  std::unique_ptr<std::uint8_t[]> chunk_;  // not cleared: only bytes read are looked at
  std::size_t next_ = 0;
  std::size_t length_ = 0;
  bool ended_ = false;
  bool failed_ = false;
};

}  // namespace

std::int16_t ReadScript(ResourceSet& set, const std::string& script, FileSystem& fs, Console& console) {
  std::unique_ptr<InputFile> file = fs.OpenRead(script);
  if (!file) {
    console.Out(msg::ScriptCantOpen(script));
    return -1;
  }
  TextReader in(*file);
  std::string line;  // the stripped bytes, at most kMaxLineLength of them
  long long line_no = 0;
  int c = in.Get();
  for (; c >= 0; c = in.Get()) {
    if (c == ';') {
      do c = in.Get();
      while (c >= 0 && c != '\n');
      if (c < 0) break;
    }
    if (c == ' ' || c == '\t') continue;
    if (c != '\n') {
      if (line.size() == kMaxLineLength) {
        // Reported as soon as the line is too long: an endless line is never waited for.
        console.Out(msg::LineTooLong(script, line_no + 1));
        return -1;
      }
      line += static_cast<char>(c);
      continue;
    }
    ++line_no;
    if (line.empty()) continue;
    // The text ends at a zero byte, as a zero-terminated line would.
    std::string_view text(line);
    text = text.substr(0, text.find('\0'));
    std::int16_t result = ApplyScriptLine(set, text, fs, console);
    if (result == -1) {
      console.Out(msg::SyntaxError(script, line_no));
      return -1;
    }
    if (result == -2) {
      console.Out(msg::ValueError(script, line_no));
      return -1;
    }
    line.clear();
  }
  if (c == TextReader::kFailed) {
    console.Out(msg::ErrorCantRead(script));
    return -1;
  }
  return 0;
}

}  // namespace zrk
