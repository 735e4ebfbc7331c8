// The editors' grammar of scripts, run by a small TextMate tokenizer of the test's own over
// ECMAScript regular expressions: every key of the reader's key table is highlighted as a key
// in every spelling the reader takes, unknown keys are marked, and the example's comments,
// numbers, palette lists and names get their scopes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

#include "base/header_layout.h"
#include "support/json_reader.h"

namespace zrk {
namespace {

using test::JsonValue;

// Runs the editors' grammar over lines of text and checks the scopes they get. ReadSource loads a
// file of the source tree byte for byte, giving an empty string when it cannot be opened; the
// fixture parses the grammar before a test body starts, and the tokenizer borrows that parsed
// value. Line then repeats two steps: Earliest picks the next rule, Apply turns its match into
// pieces and moves the position on, calling both again for what lies inside a begin/end rule. The
// last test leaves the tokenizer aside and compares the editor extension's files with the same
// grammar.
std::string ReadSource(const std::string& relative) {
  std::ifstream in(std::string(ZRK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One scoped piece of a line: its text and scope name.
using Piece = std::pair<std::string, std::string>;

class Tokenizer {
 public:
  explicit Tokenizer(const JsonValue& grammar) : grammar_(grammar) {}

  // Text that no rule scopes leaves no piece, so "Time = 300 ; five minutes" gives three pieces
  // and the blanks between them vanish. No state passes from one line to the next, so a begin/end
  // rule still open at the line's end closes there.
  std::vector<Piece> Line(const std::string& line) const {
    std::vector<Piece> pieces;
    std::size_t pos = 0;
    while (pos < line.size()) {
      std::smatch m;
      const JsonValue* rule = Earliest(grammar_["patterns"], line, pos, m);
      if (!rule) break;
      pos = Apply(*rule, line, m, pieces);
    }
    return pieces;
  }

 private:
  // An include reads "#name"; substr(1) drops the '#' to get the repository key. The entry found
  // is not resolved again, so it has to hold "match" or "begin" itself.
  const JsonValue& Resolve(const JsonValue& pattern) const {
    if (!pattern.Has("include")) return pattern;
    return grammar_["repository"][pattern["include"].String().substr(1)];
  }

  // The positions in `m` count from `pos`, not from the line's start, so two of them compare only
  // when both searches began at the same place. Its iterators point into `line`, which must
  // outlive it.
  bool Search(const std::string& re, const std::string& line, std::size_t pos, std::smatch& m) const {
    auto compiled = compiled_.find(re);
    if (compiled == compiled_.end()) compiled = compiled_.try_emplace(re, re).first;
    // Past the start, the character before `pos` exists and the regex may look at it: \b is judged
    // against it, and ^ does not take `pos` for the beginning of the line.
    const auto flags = pos > 0 ? std::regex_constants::match_prev_avail : std::regex_constants::match_default;
    return std::regex_search(line.begin() + static_cast<std::ptrdiff_t>(pos), line.end(), m, compiled->second, flags);
  }

  // The pattern whose match starts first at or after `pos` (the first listed on a tie).
  const JsonValue* Earliest(const JsonValue& patterns, const std::string& line, std::size_t pos,
                            std::smatch& best) const {
    const JsonValue* found = nullptr;
    for (const JsonValue& p : patterns.Array()) {
      const JsonValue& rule = Resolve(p);
      std::smatch m;
      // A begin/end rule competes with its begin expression; its end is looked for only once Apply
      // has chosen it.
      if (!Search(rule[rule.Has("match") ? "match" : "begin"].String(), line, pos, m)) continue;
      // The strict comparison keeps the first listed rule on a tie. `best` is written only along
      // with `found`, so it means nothing when the result is null.
      if (!found || m.position(0) < best.position(0)) {
        found = &rule;
        best = m;
      }
    }
    return found;
  }

  // The keys of `captures` are group numbers written as text, "0" being the whole match. Null
  // means no captures.
  static void Capture(const JsonValue* captures, const std::smatch& m, std::vector<Piece>& pieces) {
    if (!captures) return;
    for (const auto& [index, scope] : captures->Members()) {
      const auto i = static_cast<std::size_t>(std::stoi(index));
      // A group that took no part in the match, or matched nothing, gives no piece.
      if (m[i].matched && m.length(i) > 0) pieces.emplace_back(m.str(i), scope["name"].String());
    }
  }

  // Applies `rule`, which matched `m`; returns where the line goes on.
  std::size_t Apply(const JsonValue& rule, const std::string& line, const std::smatch& m,
                    std::vector<Piece>& pieces) const {
    // An empty match steps one character on; without that, the same rule would match at the same
    // place for ever.
    const auto end_of = [&](const std::smatch& x) {
      return static_cast<std::size_t>(x[0].second - line.begin()) + (x.length(0) == 0 ? 1 : 0);
    };
    if (rule.Has("match")) {
      // The whole match comes before its groups, so a group's text can appear twice: once within
      // the match and once alone.
      if (rule.Has("name")) pieces.emplace_back(m.str(0), rule["name"].String());
      Capture(rule.Has("captures") ? &rule["captures"] : nullptr, m, pieces);
      return end_of(m);
    }
    Capture(&rule["beginCaptures"], m, pieces);
    // No extra step after an empty begin here: the inner patterns still have to see the character
    // at that place.
    std::size_t pos = static_cast<std::size_t>(m[0].second - line.begin());
    for (;;) {
      std::smatch end;
      const bool ends = Search(rule["end"].String(), line, pos, end);
      std::smatch inner;
      const JsonValue* next = Earliest(rule["patterns"], line, pos, inner);
      // The end wins a tie: with both at position 3 the rule closes and the inner pattern is not
      // applied. An inner match that starts earlier goes first, even if it runs over the place
      // where the end was found; the end is then searched anew.
      if (!next || (ends && end.position(0) <= inner.position(0))) {
        // With neither an end nor an inner match left, the rest of the line is used up. An empty
        // end adds no step, so the enclosing rules go on from that very character.
        return ends ? static_cast<std::size_t>(end[0].second - line.begin()) : line.size();
      }
      // An inner begin/end rule runs to its own end within this call, which is how nesting works.
      pos = Apply(*next, line, inner, pieces);
    }
  }

  // Borrowed: the parsed grammar must outlive the tokenizer.
  const JsonValue& grammar_;
  // Compiled expressions by their source text, so rules sharing a text share one regex. Mutable
  // because the const methods fill it as they search.
  mutable std::map<std::string, std::regex> compiled_;
};

class Grammar : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests may dereference parsed_
  // without a check.
  void SetUp() override {
    std::string error;
    parsed_ = test::ParseJson(ReadSource("editors/zrc.tmLanguage.json"), &error);
    ASSERT_TRUE(parsed_.has_value()) << error;
  }
  std::optional<JsonValue> parsed_;
};

constexpr char kKey[] = "keyword.other.key.zrc";

// `text` with a blank after every character and its letters' cases swapped.
std::string Respelled(std::string_view text) {
  std::string s;
  for (char c : text) {
    // The two cases of an ASCII letter differ in bit 0x20 alone: 'T' (0x54) becomes 't' (0x74).
    // Other characters stay, so "Time=" gives "t I M E = ".
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) c = static_cast<char>(c ^ 0x20);
    s += c;
    s += ' ';
  }
  return s;
}

TEST_F(Grammar, EveryKeyOfTheReaderIsAKey) {
  const Tokenizer tokens(*parsed_);
  for (const ScriptKey& k : ScriptKeys()) {
    for (const bool respelled : {false, true}) {
      // The table holds a character key without its prefix, so a character number is put before
      // it.
      std::string key = k.family == KeyFamily::kCharacter ? "Char1" + std::string(k.text) : std::string(k.text);
      if (respelled) key = Respelled(key);
      SCOPED_TRACE(key);
      // A file name key is followed by a number, '=' and the name, as in "FileName3=a.pck"; the
      // other keys take a plain number.
      const std::string value = k.rule == KeyRule::kFileName ? "3=a.pck" : "1";
      const std::vector<Piece> pieces = tokens.Line("  " + key + value);
      ASSERT_FALSE(pieces.empty());
      // Blanks after the key's last character belong to the value.
      std::string shown = key;
      while (!shown.empty() && shown.back() == ' ') shown.pop_back();
      if (k.family == KeyFamily::kCharacter) {
        EXPECT_EQ(pieces[0], Piece(shown, kKey));
        // The character's number lies inside the key's text and comes again as the second piece.
        ASSERT_GE(pieces.size(), 2u);
        EXPECT_EQ(pieces[1].second, "constant.numeric.character.zrc");
      } else {
        EXPECT_EQ(pieces[0], Piece(shown, kKey));
      }
      // The key may be right while its value is still marked, so the later pieces are looked at
      // too.
      for (const Piece& p : pieces) EXPECT_EQ(p.second.find("invalid"), std::string::npos) << p.first;
    }
  }
}

TEST_F(Grammar, LinesAsTheReaderSeesThem) {
  const Tokenizer tokens(*parsed_);
  const std::string hex = "constant.numeric.hex.zrc";
  const std::string comma = "punctuation.separator.comma.zrc";
  struct Case {
    std::string line;
    std::vector<Piece> pieces;
  };
  const std::vector<Case> cases = {
      {"; The bundled example: four characters", {{"; The bundled example: four characters", "comment.line.semicolon.zrc"}}},
      {"Char2DispX = 300", {{"Char2DispX =", kKey}, {"2", "constant.numeric.character.zrc"},
                            {"300", "constant.numeric.decimal.zrc"}}},
      {"Char1Move1AddX = -4", {{"Char1Move1AddX =", kKey}, {"1", "constant.numeric.character.zrc"},
                               {"-4", "constant.numeric.decimal.zrc"}}},
      {"Time = 300 ; five minutes", {{"Time =", kKey}, {"300", "constant.numeric.decimal.zrc"},
                                     {"; five minutes", "comment.line.semicolon.zrc"}}},
      {"FileName1 = fish1.pck", {{"FileName", kKey}, {"1", "constant.numeric.decimal.zrc"},
                                 {"=", "keyword.operator.assignment.zrc"}, {"fish1.pck", "string.unquoted.file-name.zrc"}}},
      {"Message = Night-sea-demo", {{"Message =", kKey}, {"Night-sea-demo", "string.unquoted.text.zrc"}}},
      {"XChangePlane = B", {{"XChangePlane =", kKey}, {"B", "constant.language.plane.zrc"}}},
      {"SetPalet = ghost1.mag", {{"SetPalet =", kKey}, {"ghost1.mag", "string.unquoted.file-name.zrc"}}},
      // A name that begins with a hexadecimal digit is read as numbers.
      {"SetPalet = cat.mag", {{"SetPalet =", kKey}, {"ca", hex}, {"t.mag", "string.unquoted.file-name.zrc"}}},
      {"RetPalet=0x000, 0x00F,-1,f;0x0F0", {{"RetPalet=", kKey}, {"0x000", hex}, {",", comma}, {"0x00F", hex},
                                            {",", comma}, {"-1", hex}, {",", comma}, {"f", hex},
                                            {";0x0F0", "comment.line.semicolon.zrc"}}},
      {"Designer = me", {{"Designer = me", "invalid.illegal.unknown-key.zrc"}}},
      {"Char1Speed=3 ; fast", {{"Char1Speed=3 ", "invalid.illegal.unknown-key.zrc"},
                               {"; fast", "comment.line.semicolon.zrc"}}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The lists must agree in order and length, so a surplus piece fails as well as a missing one.
    EXPECT_EQ(tokens.Line(c.line), c.pieces);
  }
}

TEST_F(Grammar, TheExampleHasNoUnknownLineAndItsPaletteListIsHex) {
  const Tokenizer tokens(*parsed_);
  std::istringstream lines(ReadSource("examples/demo.zrc"));
  int keys = 0;
  int hex = 0;
  int comments = 0;
  for (std::string line; std::getline(lines, line);) {
    SCOPED_TRACE(line);
    for (const Piece& p : tokens.Line(line)) {
      EXPECT_EQ(p.second.find("invalid"), std::string::npos) << p.first;
      keys += p.second == kKey;
      hex += p.second == "constant.numeric.hex.zrc";
      comments += p.second == "comment.line.semicolon.zrc";
    }
  }
  // Every assignment of the example is a key; its RetPalet line holds sixteen entries.
  EXPECT_EQ(keys, 34);
  // Counted over the whole script, so a hexadecimal scope on a value elsewhere would also upset
  // the sum.
  EXPECT_EQ(hex, 16);
  EXPECT_EQ(comments, 7);
}

// The VS Code extension: its grammar is the one above, and its problem matcher takes apart the
// lines of check's gnu form.
TEST_F(Grammar, TheExtensionUsesItAndReadsCheckLines) {
  std::string error;
  const std::optional<JsonValue> manifest = test::ParseJson(ReadSource("editors/vscode/package.json"), &error);
  ASSERT_TRUE(manifest.has_value()) << error;
  const JsonValue& contributes = (*manifest)["contributes"];
  EXPECT_EQ(contributes["languages"][0]["extensions"][0].String(), ".zrc");
  const JsonValue& grammar = contributes["grammars"][0];
  EXPECT_EQ(grammar["scopeName"].String(), (*parsed_)["scopeName"].String());
  // The path in the manifest is relative to the extension's folder. SetUp has parsed the
  // right-hand file, so it is not empty, and a missing copy, read as an empty string, fails here.
  EXPECT_EQ(ReadSource("editors/vscode/" + grammar["path"].String()), ReadSource("editors/zrc.tmLanguage.json"));
  const std::optional<JsonValue> language =
      test::ParseJson(ReadSource("editors/vscode/language-configuration.json"), &error);
  ASSERT_TRUE(language.has_value()) << error;
  EXPECT_EQ((*language)["comments"]["lineComment"].String(), ";");

  const JsonValue& matcher = contributes["problemMatchers"][0];
  EXPECT_EQ(matcher["name"].String(), "zrktool-check");
  const JsonValue& pattern = matcher["pattern"];
  const std::regex re(pattern["regexp"].String());
  struct Case {
    std::string line;
    std::vector<std::string> parts;  // file, line, column, severity, message, code; empty: no match
  };
  // The hard spots are a colon or blank in the path, brackets within the message, where just the
  // last pair is the code, and a note without a code.
  const std::vector<Case> cases = {
      {"demo.zrc:12:1: error: unknown key 'Designer'; did you mean 'Desiner'? [unknown-key]",
       {"demo.zrc", "12", "1", "error", "unknown key 'Designer'; did you mean 'Desiner'?", "unknown-key"}},
      {"sets/a b.zrc:40:3: warning: text [x] is longer than its field [text-too-long]",
       {"sets/a b.zrc", "40", "3", "warning", "text [x] is longer than its field", "text-too-long"}},
      {"C:/sets/demo.zrc:7:22: note: see here", {"C:/sets/demo.zrc", "7", "22", "note", "see here", ""}},
      {"zrktool check: demo.zrc: cannot open", {}},
      {"demo.zrc:12: error: no column", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::smatch m;
    const bool matched = std::regex_match(c.line, m, re);
    // Stops the test on a wrong outcome, before groups are read from a failed match or compared
    // with an empty list.
    ASSERT_EQ(matched, !c.parts.empty());
    if (!matched) continue;
    const char* names[] = {"file", "line", "column", "severity", "message", "code"};
    for (std::size_t i = 0; i < 6; ++i) {
      // The manifest gives a group number for each name, so this checks those numbers along with
      // the expression. A group that took no part reads as "", the code expected for the note.
      EXPECT_EQ(m.str(static_cast<std::size_t>(pattern[names[i]].Int())), c.parts[i]) << names[i];
    }
  }
}

}  // namespace
}  // namespace zrk
