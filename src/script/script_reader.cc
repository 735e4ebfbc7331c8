// The script's lexical layer: text-mode reading (carriage returns dropped, 0x1A ends the
// input), blanks and comments stripped, lines counted and handed to ApplyScriptLine.
#include "script/script_reader.h"

#include <memory>
#include <string>
#include <string_view>

#include "base/byte_stream.h"
#include "base/messages.h"
#include "script/script_keywords.h"

namespace zrk {

namespace {

// Reads bytes as a text-mode stream does: no carriage returns, nothing after 0x1A.
class TextReader {
 public:
  explicit TextReader(InputFile& file) : in_(file, 0, 65536) {}
  // The next byte, or -1 at the end of the input.
  int Get() {
    for (;;) {
      int c = in_.Get();
      if (c == '\r') continue;
      if (c == 0x1A) return -1;
      return c;
    }
  }

 private:
  ByteStream in_;
};

}  // namespace

std::int16_t ReadScript(ResourceSet& set, const std::string& script, FileSystem& fs, Console& console) {
  std::unique_ptr<InputFile> file = fs.OpenRead(script);
  if (!file) {
    console.Out(msg::ScriptCantOpen(script));
    return -1;
  }
  TextReader in(*file);
  std::string line;         // the stripped bytes, at most kMaxLineLength of them
  std::size_t length = 0;   // how many stripped bytes the line has in all
  long long line_no = 0;
  for (int c = in.Get(); c >= 0; c = in.Get()) {
    if (c == ';') {
      do c = in.Get();
      while (c >= 0 && c != '\n');
      if (c < 0) break;
    }
    if (c == ' ' || c == '\t') continue;
    if (c != '\n') {
      if (length++ < kMaxLineLength) line += static_cast<char>(c);
      continue;
    }
    ++line_no;
    if (length == 0) continue;
    if (length > kMaxLineLength) {
      console.Out(msg::LineTooLong(script, line_no));
      return -1;
    }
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
    length = 0;
  }
  return 0;
}

}  // namespace zrk
