// Turns the translators' PO files into the tables that zrktool and the page are built with,
// and collects the English texts of the sources into the template (zrktool.pot).
//
// A text of zrktool is the English string literal handed to Tr(...) or held by a Text
// constant (Text kName{"..."}), and each piece of a help text handed to TrHelp(...) (as
// help_blocks.h cuts it); the compiler's message catalogue adds the meaning and the
// advice of each of its entries. A text of the page is the literal of t("...") (or of
// message("...") and live("...")) in its scripts, and in index.html the text of an element
// marked data-i18n and the attributes that data-i18n-attr names. The English is the message
// id; "{name}" in it stands for a value and must appear, with the same names, in every
// translation.
//
// Usage: catalogue_gen --root DIR [--cxx FILE]... [--table FILE]... [--web FILE]...
//                      [--po LANG=FILE]... [--cxx-out FILE] [--js-out FILE] [--pot-out FILE]
//                      [--web-table-out FILE --web-texts-dir DIR] [--check]
// --cxx: a C++ source of zrktool; --table: the compiler's message catalogue source; --web: a
// page script or index.html. --web-table-out writes the WebAssembly's table, whose English
// is compiled in and whose translations the page hands in at run time from DIR/zrktool.LANG.bin
// (each translation of the table, in its order, followed by a NUL). --check reports every id without a translation in every PO file,
// every translation whose placeholders differ and every translation of an id no source has,
// and fails when there is one. Only the standard library (and help_blocks.h) is used, so that
// a cross build can build it for the host.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "zrktool/text/help_blocks.h"

namespace {

struct Id {
  std::set<std::string> places;  // source files, relative to the root
  std::set<std::string> notes;   // the comments for translators ("// Translators: ...")
  bool native = false;           // in zrktool's table
  bool web = false;              // in the page's table
};

struct PoEntry {
  std::string msgid;
  std::string msgstr;
  bool fuzzy = false;
  int line = 0;
};

struct PoFile {
  std::string language;
  std::string path;
  std::string header;  // the msgstr of the empty id
  std::vector<PoEntry> entries;
};

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Skips blanks and comments; a "// Translators: ..." comment goes to `note` (its lines
// joined), for the text that follows it.
void SkipBlanksAndComments(std::string_view s, std::size_t& i, std::string* note = nullptr) {
  while (i < s.size()) {
    if (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r') {
      ++i;
    } else if (s.substr(i, 2) == "//") {
      const std::size_t start = i + 2;
      while (i < s.size() && s[i] != '\n') ++i;
      if (note != nullptr) {
        std::string_view line = s.substr(start, i - start);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        if (line.rfind("Translators:", 0) == 0) {
          *note = std::string(line);
        } else if (!note->empty()) {
          *note += " " + std::string(line);
        }
      }
    } else if (s.substr(i, 2) == "/*") {
      const std::size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
    } else {
      return;
    }
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One C++ or PO string literal from s[i] == '"'; false for a malformed one.
bool ReadQuoted(std::string_view s, std::size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"') return false;
  ++i;
  while (i < s.size() && s[i] != '"') {
    char c = s[i++];
    if (c == '\n') return false;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i >= s.size()) return false;
    c = s[i++];
    switch (c) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'a': out += '\a'; break;
      case '"': out += '"'; break;
      case '\'': out += '\''; break;
      case '\\': out += '\\'; break;
      case '?': out += '?'; break;
      case 'x': {
        int v = 0, digits = 0;
        while (i < s.size() && HexValue(s[i]) >= 0) v = v * 16 + HexValue(s[i++]), ++digits;
        if (digits == 0) return false;
        out += static_cast<char>(v);
        break;
      }
      default:
        if (c >= '0' && c <= '7') {
          int v = c - '0';
          for (int k = 0; k < 2 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++k) v = v * 8 + (s[i++] - '0');
          out += static_cast<char>(v);
          break;
        }
        return false;
    }
  }
  if (i >= s.size()) return false;
  ++i;
  return true;
}

// Adjacent C++ string literals from s[i], joined as the compiler joins them.
bool ReadLiteralGroup(std::string_view s, std::size_t& i, std::string& out) {
  if (i >= s.size() || s[i] != '"') return false;
  while (i < s.size() && s[i] == '"') {
    if (!ReadQuoted(s, i, out)) return false;
    SkipBlanksAndComments(s, i);
  }
  return true;
}

// Skips a character literal or a string literal that is no id.
void SkipLiteral(std::string_view s, std::size_t& i) {
  const char quote = s[i++];
  while (i < s.size() && s[i] != quote && s[i] != '\n') i += s[i] == '\\' ? 2 : 1;
  ++i;
}

using Ids = std::map<std::string, Id>;

void AddId(Ids& ids, const std::string& text, const std::string& place, bool web, const std::string& note = {}) {
  Id& id = ids[text];
  id.places.insert(place);
  if (!note.empty()) id.notes.insert(note);
  (web ? id.web : id.native) = true;
}

// Tr("...") and Text name{"..."} (or Text("...")) in a C++ source.
void ExtractCxx(std::string_view s, const std::string& place, Ids& ids) {
  std::size_t i = 0;
  // A note for translators holds until the statement it stands before ends.
  std::string note;
  while (i < s.size()) {
    SkipBlanksAndComments(s, i, &note);
    if (i >= s.size()) break;
    const char c = s[i];
    if (c == '"' || c == '\'') {
      SkipLiteral(s, i);
      continue;
    }
    if (!IsIdentChar(c)) {
      if (c == ';' || c == '}') note.clear();
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < s.size() && IsIdentChar(s[i])) ++i;
    const std::string_view word = s.substr(start, i - start);
    if (start > 0 && (IsIdentChar(s[start - 1]))) continue;
    if (word != "Tr" && word != "Text" && word != "TrHelp") continue;
    std::size_t j = i;
    SkipBlanksAndComments(s, j);
    if (word == "Text" && j < s.size() && IsIdentChar(s[j])) {
      while (j < s.size() && IsIdentChar(s[j])) ++j;
      SkipBlanksAndComments(s, j);
    }
    if (j >= s.size() || (s[j] != '(' && s[j] != '{')) continue;
    ++j;
    SkipBlanksAndComments(s, j);
    std::string text;
    if (j < s.size() && s[j] == '"' && ReadLiteralGroup(s, j, text)) {
      if (word == "TrHelp") {
        for (const zrk::tool::msg::HelpPiece& piece : zrk::tool::msg::HelpPieces(text)) {
          if (piece.translated) AddId(ids, std::string(piece.text), place, false, note);
        }
      } else {
        AddId(ids, text, place, false, note);
      }
      i = j;
    }
  }
}

// The compiler's message catalogue: in each entry the two literals after the sample's lambda,
// its meaning and its advice.
bool ExtractTable(std::string_view s, const std::string& place, Ids& ids) {
  std::size_t found = 0;
  for (std::size_t at = s.find("[] {"); at != std::string_view::npos; at = s.find("[] {", at)) {
    std::size_t i = s.find('}', at + 4);
    if (i == std::string_view::npos) return false;
    ++i;
    for (int k = 0; k < 2; ++k) {
      SkipBlanksAndComments(s, i);
      if (i >= s.size() || s[i] != ',') return false;
      ++i;
      SkipBlanksAndComments(s, i);
      std::string text;
      if (!ReadLiteralGroup(s, i, text)) return false;
      AddId(ids, text, place, false);
    }
    at = i;
    ++found;
  }
  return found > 0;
}

// The script without its comment lines (// after the indentation), so that an example in a
// comment is no text.
std::string WithoutComments(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t end = std::min(s.find('\n', i), s.size());
    std::string_view line = s.substr(i, end - i);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line.substr(first, 2) == "//") line = {};
    out += line;
    out += '\n';
    i = end + 1;
  }
  return out;
}

// t("..."), t('...') and t(`...`) in a page script, and the same first literal of message()
// and live() (a text shown later or again in the language of the moment): one literal, no
// expression.
bool ExtractJs(std::string_view code, const std::string& place, Ids& ids, std::string& error) {
  const std::string text_of_code = WithoutComments(code);
  const std::string_view s = text_of_code;
  for (const std::string_view call : {std::string_view("t("), std::string_view("message("), std::string_view("live(")}) {
    for (std::size_t at = s.find(call); at != std::string_view::npos; at = s.find(call, at + call.size())) {
      if (at > 0 && (IsIdentChar(s[at - 1]) || s[at - 1] == '.' || s[at - 1] == '$')) continue;
      std::size_t i = at + call.size();
      while (i < s.size() && (s[i] == ' ' || s[i] == '\n')) ++i;
      if (i >= s.size() || (s[i] != '"' && s[i] != '\'' && s[i] != '`')) continue;
      const char quote = s[i++];
      std::string text;
      while (i < s.size() && s[i] != quote) {
        char c = s[i++];
        if (c == '\\' && i < s.size()) {
          c = s[i++];
          if (c == 'n') c = '\n';
        } else if (quote == '`' && c == '$' && i < s.size() && s[i] == '{') {
          error = place + ": t() with an expression in its template literal";
          return false;
        }
        text += c;
      }
      if (i >= s.size()) {
        error = place + ": t() with an unterminated literal";
        return false;
      }
      AddId(ids, text, place, true);
    }
  }
  return true;
}

std::string DecodeEntities(std::string_view s) {
  static const std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}};
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    bool done = false;
    for (const auto& [name, c] : kEntities) {
      if (s.substr(i, name.size()) == name) {
        out += c;
        i += name.size();
        done = true;
        break;
      }
    }
    if (!done) out += s[i++];
  }
  return out;
}

// Blanks in a run of text as the page's t() sees them: each run one space, none at the ends.
std::string Collapse(std::string_view s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      blank = !out.empty();
    } else {
      if (blank) out += ' ';
      blank = false;
      out += c;
    }
  }
  return out;
}

// The value of attribute `name` in the tag text `tag`, or nothing.
bool Attribute(std::string_view tag, std::string_view name, std::string& value) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    const char before = at > 0 ? tag[at - 1] : ' ';
    if (before != ' ' && before != '\n' && before != '\t') continue;
    std::size_t i = at + name.size();
    if (i < tag.size() && (IsIdentChar(tag[i]) || tag[i] == '-')) continue;
    if (i >= tag.size() || tag[i] != '=') {
      value.clear();
      return true;
    }
    ++i;
    const char quote = i < tag.size() ? tag[i] : ' ';
    if (quote != '"' && quote != '\'') return false;
    const std::size_t end = tag.find(quote, i + 1);
    if (end == std::string_view::npos) return false;
    value = DecodeEntities(tag.substr(i + 1, end - i - 1));
    return true;
  }
  return false;
}

// The first run of text, not blank, that belongs to the element itself (not to an element
// inside it), from `from` (just after its opening tag) to its closing tag.
std::string_view OwnText(std::string_view s, std::size_t from) {
  static const std::string_view kVoid[] = {"input", "br", "img", "wbr", "hr", "meta", "link", "source"};
  int depth = 0;
  for (std::size_t i = from; i < s.size();) {
    const std::size_t open = s.find('<', i);
    const std::string_view text = s.substr(i, (open == std::string_view::npos ? s.size() : open) - i);
    if (depth == 0 && text.find_first_not_of(" \t\r\n") != std::string_view::npos) return text;
    if (open == std::string_view::npos) break;
    const std::size_t close = s.find('>', open);
    if (close == std::string_view::npos) break;
    std::string_view tag = s.substr(open + 1, close - open - 1);
    if (!tag.empty() && tag[0] == '/') {
      if (--depth < 0) break;
    } else {
      const std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n/"));
      bool is_void = tag.back() == '/';
      for (std::string_view v : kVoid) is_void = is_void || name == v;
      if (!is_void) ++depth;
    }
    i = close + 1;
  }
  return {};
}

bool ExtractHtml(std::string_view s, const std::string& place, Ids& ids, std::string& error) {
  for (std::size_t at = s.find('<'); at != std::string_view::npos; at = s.find('<', at + 1)) {
    const std::size_t end = s.find('>', at);
    if (end == std::string_view::npos) break;
    const std::string_view tag = s.substr(at, end - at);
    std::string value;
    if (Attribute(tag, "data-i18n", value)) {
      const std::string text = Collapse(DecodeEntities(OwnText(s, end + 1)));
      if (text.empty()) {
        error = place + ": an element marked data-i18n without text of its own";
        return false;
      }
      AddId(ids, text, place, true);
    }
    if (Attribute(tag, "data-i18n-attr", value)) {
      std::stringstream names(value);
      for (std::string name; std::getline(names, name, ',');) {
        std::string text;
        if (!Attribute(tag, name, text) || text.empty()) {
          error = place + ": data-i18n-attr names " + name + ", which the element does not have";
          return false;
        }
        AddId(ids, Collapse(text), place, true);
      }
    }
  }
  return true;
}

// The PO file's entries; false with `error` for what cannot be read.
bool ReadPo(const std::string& text, PoFile& po, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  PoEntry entry;
  bool fuzzy = false;
  std::string* target = nullptr;
  bool have_id = false, have_str = false;
  auto finish = [&] {
    if (have_id && have_str) {
      if (entry.msgid.empty()) {
        po.header = entry.msgstr;
      } else {
        po.entries.push_back(entry);
      }
    }
    entry = PoEntry{};
    have_id = have_str = false;
    target = nullptr;
    fuzzy = false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      finish();
      continue;
    }
    if (line[0] == '#') {
      if (have_str) finish();
      if (line.rfind("#,", 0) == 0 && line.find("fuzzy") != std::string::npos) fuzzy = true;
      continue;
    }
    std::size_t i = 0;
    if (line.rfind("msgid ", 0) == 0) {
      if (have_str) finish();
      have_id = true;
      entry.line = number;
      entry.fuzzy = fuzzy;
      target = &entry.msgid;
      i = 6;
    } else if (line.rfind("msgstr ", 0) == 0) {
      if (!have_id) {
        error = po.path + ":" + std::to_string(number) + ": msgstr without msgid";
        return false;
      }
      have_str = true;
      target = &entry.msgstr;
      i = 7;
    } else if (line[0] == '"') {
      if (target == nullptr) {
        error = po.path + ":" + std::to_string(number) + ": a string that continues nothing";
        return false;
      }
    } else {
      error = po.path + ":" + std::to_string(number) + ": a line this reader does not know (msgctxt and "
                        "plural forms are not used)";
      return false;
    }
    std::string s;
    if (!ReadQuoted(line, i, s) || i != line.size()) {
      error = po.path + ":" + std::to_string(number) + ": a malformed string";
      return false;
    }
    *target += s;
  }
  finish();
  return true;
}

// The "{name}" placeholders of a text, each once, in order of first appearance.
std::vector<std::string> Placeholders(std::string_view s) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '{') continue;
    std::size_t j = i + 1;
    while (j < s.size() && ((s[j] >= 'a' && s[j] <= 'z') || s[j] == '_' || (s[j] >= '0' && s[j] <= '9'))) ++j;
    if (j > i + 1 && j < s.size() && s[j] == '}') {
      std::string name(s.substr(i + 1, j - i - 1));
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      i = j;
    }
  }
  return names;
}

// A PO string: on one line when short, else one line per source line after an empty first.
std::string PoString(std::string_view keyword, std::string_view s) {
  auto escape = [](std::string_view part) {
    std::string out;
    for (char c : part) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\t') {
        out += "\\t";
      } else {
        out += c;
      }
    }
    return out;
  };
  const std::size_t newline = s.find('\n');
  if (newline == std::string_view::npos || newline + 1 == s.size()) {
    return std::string(keyword) + " \"" + escape(s) + "\"\n";
  }
  std::string out = std::string(keyword) + " \"\"\n";
  for (std::size_t at = 0; at < s.size();) {
    std::size_t end = s.find('\n', at);
    end = end == std::string_view::npos ? s.size() : end + 1;
    out += "\"" + escape(s.substr(at, end - at)) + "\"\n";
    at = end;
  }
  return out;
}

std::string PotText(const Ids& ids, const std::string& header) {
  std::string out = header;
  for (const auto& [text, id] : ids) {
    out += "\n";
    for (const std::string& note : id.notes) out += "#. " + note + "\n";
    for (const std::string& place : id.places) out += "#: " + place + "\n";
    if (!Placeholders(text).empty()) out += "#, python-brace-format\n";
    out += PoString("msgid", text);
    out += "msgstr \"\"\n";
  }
  return out;
}

// A C++ string literal holding `s` (bytes from 0x80 on as octal escapes).
std::string CxxLiteral(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string JsLiteral(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '<') {
      out += "\\u003c";  // no "</script>" can end an inline copy early
    } else {
      out += c;
    }
  }
  return out + "\"";
}

bool WriteIfChanged(const std::string& path, const std::string& text) {
  std::string old;
  if (ReadFile(path, old) && old == text) return true;
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, cxx_out, js_out, pot_out, web_table_out, web_texts_dir;
  std::vector<std::string> cxx, tables, web;
  std::vector<std::pair<std::string, std::string>> pos;
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--check") {
      check = true;
    } else if (has_value && a == "--root") {
      root = argv[++i];
    } else if (has_value && a == "--cxx") {
      cxx.push_back(argv[++i]);
    } else if (has_value && a == "--table") {
      tables.push_back(argv[++i]);
    } else if (has_value && a == "--web") {
      web.push_back(argv[++i]);
    } else if (has_value && a == "--po") {
      const std::string v = argv[++i];
      const std::size_t eq = v.find('=');
      if (eq == std::string::npos) {
        std::cerr << "catalogue_gen: --po wants LANG=FILE\n";
        return 2;
      }
      pos.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (has_value && a == "--cxx-out") {
      cxx_out = argv[++i];
    } else if (has_value && a == "--js-out") {
      js_out = argv[++i];
    } else if (has_value && a == "--pot-out") {
      pot_out = argv[++i];
    } else if (has_value && a == "--web-table-out") {
      web_table_out = argv[++i];
    } else if (has_value && a == "--web-texts-dir") {
      web_texts_dir = argv[++i];
    } else {
      std::cerr << "catalogue_gen: unknown argument " << a << "\n";
      return 2;
    }
  }
  if (!root.empty() && root.back() != '/') root += '/';
  auto relative = [&](const std::string& path) {
    return path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
  };

  Ids ids;
  std::string error;
  for (const auto& [list, kind] : {std::pair{&cxx, 0}, std::pair{&tables, 1}, std::pair{&web, 2}}) {
    for (const std::string& path : *list) {
      std::string text;
      if (!ReadFile(path, text)) {
        std::cerr << "catalogue_gen: cannot read " << path << "\n";
        return 1;
      }
      const std::string place = relative(path);
      bool ok = true;
      if (kind == 0) {
        ExtractCxx(text, place, ids);
      } else if (kind == 1) {
        ok = ExtractTable(text, place, ids);
        if (!ok) error = place + ": no catalogue entries of the expected shape";
      } else if (place.size() > 5 && place.substr(place.size() - 5) == ".html") {
        ok = ExtractHtml(text, place, ids, error);
      } else {
        ok = ExtractJs(text, place, ids, error);
      }
      if (!ok) {
        std::cerr << "catalogue_gen: " << error << "\n";
        return 1;
      }
    }
  }

  std::vector<PoFile> files;
  for (const auto& [language, path] : pos) {
    PoFile po;
    po.language = language;
    po.path = relative(path);
    std::string text;
    if (!ReadFile(path, text)) {
      std::cerr << "catalogue_gen: cannot read " << path << "\n";
      return 1;
    }
    if (!ReadPo(text, po, error)) {
      std::cerr << "catalogue_gen: " << error << "\n";
      return 1;
    }
    files.push_back(std::move(po));
  }

  int problems = 0;
  if (check) {
    for (const PoFile& po : files) {
      std::map<std::string, const PoEntry*> by_id;
      for (const PoEntry& e : po.entries) by_id[e.msgid] = &e;
      for (const auto& [text, id] : ids) {
        auto it = by_id.find(text);
        if (it == by_id.end() || it->second->msgstr.empty() || it->second->fuzzy) {
          std::cerr << po.path << ": no " << po.language << " translation of \"" << text.substr(0, 70)
                    << (text.size() > 70 ? "..." : "") << "\" (" << *id.places.begin() << ")\n";
          ++problems;
          continue;
        }
        std::vector<std::string> want = Placeholders(text), got = Placeholders(it->second->msgstr);
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        if (want != got) {
          std::cerr << po.path << ":" << it->second->line << ": the translation's placeholders differ from the "
                    << "English ones\n";
          ++problems;
        }
      }
      for (const PoEntry& e : po.entries) {
        if (ids.find(e.msgid) == ids.end()) {
          std::cerr << po.path << ":" << e.line << ": a translation of a text no source has: \""
                    << e.msgid.substr(0, 70) << "\"\n";
          ++problems;
        }
      }
    }
  }

  if (!pot_out.empty()) {
    std::string header =
        "# The texts of zrktool and of the page, in English. Made by the build from the sources\n"
        "# (tools/catalogue/catalogue_gen.cc); translate them in LANG.po beside it.\n"
        "msgid \"\"\n"
        "msgstr \"\"\n"
        "\"Project-Id-Version: zrkmake\\n\"\n"
        "\"PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\\n\"\n"
        "\"Last-Translator: FULL NAME <EMAIL@ADDRESS>\\n\"\n"
        "\"Language-Team: LANGUAGE <LL@li.org>\\n\"\n"
        "\"Language: \\n\"\n"
        "\"MIME-Version: 1.0\\n\"\n"
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
        "\"Content-Transfer-Encoding: 8bit\\n\"\n";
    if (!WriteIfChanged(pot_out, PotText(ids, header))) {
      std::cerr << "catalogue_gen: cannot write " << pot_out << "\n";
      return 1;
    }
  }

  // Translations of ids that are in the sources, each table sorted by its English bytes.
  auto translated = [&](const PoFile& po, bool web_side) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const PoEntry& e : po.entries) {
      auto it = ids.find(e.msgid);
      if (it == ids.end() || e.msgstr.empty() || e.fuzzy) continue;
      if (web_side ? it->second.web : it->second.native) rows.emplace_back(e.msgid, e.msgstr);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  if (!cxx_out.empty()) {
    std::string out =
        "// Made by tools/catalogue/catalogue_gen.cc from po/*.po: edit those instead.\n"
        "#include \"zrktool/text/translation_table.h\"\n\n"
        "namespace zrk::tool::msg {\n\n";
    std::string languages;
    for (const PoFile& po : files) {
      const auto rows = translated(po, false);
      out += "static const TranslationEntry k_" + po.language + "[] = {\n";
      for (const auto& [id, str] : rows) out += "    {" + CxxLiteral(id) + ", " + CxxLiteral(str) + "},\n";
      if (rows.empty()) out += "    {\"\", \"\"},\n";
      out += "};\n\n";
      languages += "    {" + CxxLiteral(po.language) + ", {k_" + po.language + ", " +
                   std::to_string(rows.size()) + "}},\n";
    }
    out += "const TranslationTable kTranslationTables[] = {\n" + languages + "};\n";
    out += "const std::size_t kTranslationTableCount = " + std::to_string(files.size()) + ";\n\n";
    out += "}  // namespace zrk::tool::msg\n";
    if (files.empty()) {
      std::cerr << "catalogue_gen: --cxx-out needs a PO file\n";
      return 2;
    }
    if (!WriteIfChanged(cxx_out, out)) {
      std::cerr << "catalogue_gen: cannot write " << cxx_out << "\n";
      return 1;
    }
  }
  if (!web_table_out.empty()) {
    if (web_texts_dir.empty()) {
      std::cerr << "catalogue_gen: --web-table-out needs --web-texts-dir\n";
      return 2;
    }
    // Until its translations are handed in, a row gives the English.
    std::string out =
        "// Made by tools/catalogue/catalogue_gen.cc from po/*.po: edit those instead.\n"
        "#include \"zrktool/text/translation_table.h\"\n\n"
        "namespace zrk::tool::msg {\n\n";
    std::string languages, rows_to_fill;
    for (const PoFile& po : files) {
      const auto rows = translated(po, false);
      out += "static TranslationEntry k_" + po.language + "[] = {\n";
      std::string texts;
      for (const auto& [id, str] : rows) {
        out += "    {" + CxxLiteral(id) + ", " + CxxLiteral(id) + "},\n";
        texts += str;
        texts += '\0';
      }
      if (rows.empty()) out += "    {\"\", \"\"},\n";
      out += "};\n\n";
      languages += "    {" + CxxLiteral(po.language) + ", {k_" + po.language + ", " +
                   std::to_string(rows.size()) + "}},\n";
      rows_to_fill += "    k_" + po.language + ",\n";
      const std::string path = web_texts_dir + "/zrktool." + po.language + ".bin";
      if (!WriteIfChanged(path, texts)) {
        std::cerr << "catalogue_gen: cannot write " << path << "\n";
        return 1;
      }
    }
    out += "const TranslationTable kTranslationTables[] = {\n" + languages + "};\n";
    out += "const std::size_t kTranslationTableCount = " + std::to_string(files.size()) + ";\n";
    out += "extern TranslationEntry* const kTranslationRowsToFill[];  // glue.cc fills them\n";
    out += "TranslationEntry* const kTranslationRowsToFill[] = {\n" + rows_to_fill + "};\n\n";
    out += "}  // namespace zrk::tool::msg\n";
    if (files.empty()) {
      std::cerr << "catalogue_gen: --web-table-out needs a PO file\n";
      return 2;
    }
    if (!WriteIfChanged(web_table_out, out)) {
      std::cerr << "catalogue_gen: cannot write " << web_table_out << "\n";
      return 1;
    }
  }
  if (!js_out.empty()) {
    std::string out = "// Made by tools/catalogue/catalogue_gen.cc from po/*.po: edit those instead.\n"
                      "export const catalogues = {\n";
    for (const PoFile& po : files) {
      out += "  " + JsLiteral(po.language) + ": {\n";
      for (const auto& [id, str] : translated(po, true)) out += "    " + JsLiteral(id) + ": " + JsLiteral(str) + ",\n";
      out += "  },\n";
    }
    out += "};\n";
    if (!WriteIfChanged(js_out, out)) {
      std::cerr << "catalogue_gen: cannot write " << js_out << "\n";
      return 1;
    }
  }
  if (problems > 0) {
    std::cerr << "catalogue_gen: " << problems << (problems == 1 ? " problem\n" : " problems\n");
    return 1;
  }
  return 0;
}
