// The script read as the compile reads it: the lexical pass (script_lexer) cuts the lines,
// and each line that holds anything is handed to ApplyScriptLine as soon as its line feed
// is read.
#include "script/script_reader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/messages.h"
#include "script/script_keywords.h"

namespace zrk {

std::int16_t ReadScript(ResourceSet& set, const std::string& script, FileSystem& fs, Console& console) {
  std::unique_ptr<InputFile> file = fs.OpenRead(script);
  if (!file) {
    console.Out(msg::ScriptCantOpen(script));
    return -1;
  }
  ScriptLexer lexer(*file);
  LexedLine line;
  while (lexer.Next(line, true)) {
    if (line.too_long) {
      // Reported as soon as the line is too long: an endless line is never waited for.
      console.Out(msg::LineTooLong(script, line.number));
      return -1;
    }
    // A last line without a line feed is never applied.
    if (!line.ended || line.text.empty()) continue;
    // The text ends at a zero byte, as a zero-terminated line would.
    std::string_view text(line.text);
    text = text.substr(0, text.find('\0'));
    const std::int16_t result = ApplyScriptLine(set, text, fs, console);
    if (result == -1) {
      console.Out(msg::SyntaxError(script, line.number));
      return -1;
    }
    if (result == -2) {
      console.Out(msg::ValueError(script, line.number));
      return -1;
    }
  }
  if (lexer.end() == LexEnd::kReadError) {
    console.Out(msg::ErrorCantRead(script));
    return -1;
  }
  return 0;
}

}  // namespace zrk
