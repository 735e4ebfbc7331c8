// A help text in the pieces that are translated one by one: its paragraphs, each entry of a
// list (a line indented by two blanks, with the lines indented deeper that continue it) and
// each heading such as "Options:". The blank lines between them are no text. Read by
// TrHelp() and by the catalogue's generator, so that both cut a help text alike.
#pragma once

#include <string_view>
#include <vector>

namespace zrk::tool::msg {

struct HelpPiece {
  std::string_view text;  // the lines of the piece, each with its '\n'
  bool translated;        // false for a blank line
};

inline std::vector<HelpPiece> HelpPieces(std::string_view help) {
  std::vector<HelpPiece> pieces;
  std::size_t start = 0;  // where the open piece begins
  std::size_t at = 0;
  bool open = false;
  bool open_is_entry = false;  // the open piece is an entry of a list or a heading
  auto close = [&](std::size_t end) {
    if (open) pieces.push_back({help.substr(start, end - start), true});
    open = false;
  };
  while (at < help.size()) {
    std::size_t end = help.find('\n', at);
    end = end == std::string_view::npos ? help.size() : end + 1;
    const std::string_view line = help.substr(at, end - at);
    const std::size_t indent = line.find_first_not_of(' ');
    const bool blank = indent == std::string_view::npos || line[indent] == '\n';
    if (blank) {
      close(at);
      pieces.push_back({line, false});
    } else if (indent == 2) {
      close(at);
      open = true;
      open_is_entry = true;
      start = at;
    } else if (indent > 2 && open) {
      // A continuation of the entry or of the paragraph.
    } else if (!open || open_is_entry) {
      close(at);
      open = true;
      // A heading ("Options:") stands alone, as the entries after it do.
      open_is_entry = line.size() >= 2 && line[line.size() - 2] == ':' && line.find(' ') == std::string_view::npos;
      start = at;
    }
    at = end;
  }
  close(help.size());
  return pieces;
}

}  // namespace zrk::tool::msg
