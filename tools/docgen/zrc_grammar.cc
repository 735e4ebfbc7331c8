// Writes the TextMate grammar of scripts (editors/zrc.tmLanguage.json) from the reader's key
// table (base/header_layout), so that every key the reader knows is highlighted as one.
// The grammar follows the reader's lexical rules: ';' starts a comment that runs to the line's
// end, wherever it stands; blanks and tabs count nowhere, so they may stand between any two
// letters of a key; keys are compared without regard to ASCII case; a character key is
// "Char", one digit and the key. Its regular expressions use only what ECMAScript regular
// expressions also read (no \G, no look-behind, no inline flags), so that the tests can run them.
//
//   zrk_zrc_grammar OUT.json
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "base/header_layout.h"

namespace zrk {
namespace {

constexpr char kBlanks[] = "[ \\t]*";

// The regular expression of `text` as the reader compares it: letters in either case, any
// blanks between characters. Written as JSON string content (backslashes doubled).
std::string Spelled(std::string_view text) {
  std::string re;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0) re += kBlanks;
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      const char upper = static_cast<char>(c & ~0x20);
      const char lower = static_cast<char>(c | 0x20);
      re += std::string("[") + upper + lower + "]";
    } else {
      re += c;  // digits and '='
    }
  }
  return re;
}

// The keys that share how their values read, as one alternation.
std::string Alternation(KeyFamily family, bool (*takes)(KeyRule)) {
  std::string re;
  for (const ScriptKey& k : ScriptKeys()) {
    if (k.family != family || !takes(k.rule)) continue;
    re += (re.empty() ? "" : "|") + Spelled(k.text);
  }
  return re;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string Captures(const std::vector<std::pair<int, std::string>>& scopes) {
  std::string t = "{";
  for (std::size_t i = 0; i < scopes.size(); ++i) {
    t += (i ? ", " : "") + Quoted(std::to_string(scopes[i].first)) + ": {\"name\": " + Quoted(scopes[i].second) + "}";
  }
  return t + "}";
}

// A rule that begins with a key at the line's start and runs to a comment or the line's end.
// `suffix` follows the key in the rule's beginning, with the scopes of its groups in `more`.
std::string KeyRuleText(const std::string& name, const std::string& keys, bool character,
                        const std::vector<std::string>& values, const std::string& suffix,
                        const std::vector<std::string>& more) {
  std::string begin = "^" + std::string(kBlanks) + "(";
  if (character) {
    begin += Spelled("Char") + kBlanks + "([0-9])" + kBlanks;
  }
  begin += "(?:" + keys + "))" + suffix;
  std::vector<std::pair<int, std::string>> scopes = {{1, "keyword.other.key.zrc"}};
  if (character) scopes.push_back({2, "constant.numeric.character.zrc"});
  for (const std::string& scope : more) scopes.push_back({static_cast<int>(scopes.size()) + 1, scope});
  std::string t = "    " + Quoted(name) + ": {\n";
  t += "      \"begin\": " + Quoted(begin) + ",\n";
  t += "      \"beginCaptures\": " + Captures(scopes) + ",\n";
  t += "      \"end\": \"(?=;)|$\",\n";
  t += "      \"patterns\": [";
  for (std::size_t i = 0; i < values.size(); ++i) t += (i ? ", " : "") + std::string("{\"include\": \"#") + values[i] + "\"}";
  return t + "]\n    }";
}

bool IsPalette(KeyRule r) { return r == KeyRule::kPalette; }
bool IsPaletteOrMag(KeyRule r) { return r == KeyRule::kPaletteOrMag; }
bool IsText(KeyRule r) { return r == KeyRule::kText; }
bool IsPlane(KeyRule r) { return r == KeyRule::kPlane; }
bool IsFileName(KeyRule r) { return r == KeyRule::kFileName; }
bool IsNumeric(KeyRule r) {
  return r == KeyRule::kNumber || r == KeyRule::kWideNumber || r == KeyRule::kNonZeroByte ||
         r == KeyRule::kCapped || r == KeyRule::kPatternFile;
}

std::string Grammar() {
  std::vector<std::string> rules;
  const auto add = [&](const std::string& name, KeyFamily family, bool (*takes)(KeyRule),
                       const std::vector<std::string>& values, const std::string& suffix = "",
                       const std::vector<std::string>& more = {}) {
    const std::string keys = Alternation(family, takes);
    if (!keys.empty()) rules.push_back(KeyRuleText(name, keys, family == KeyFamily::kCharacter, values, suffix, more));
  };
  add("palette-key", KeyFamily::kGlobal, IsPalette, {"palette-entry", "separator"});
  // A value that begins with a hexadecimal digit is read as numbers, even a MAG file's name.
  add("palette-or-mag-key", KeyFamily::kGlobal, IsPaletteOrMag, {"palette-entry", "separator", "mag-name"});
  add("text-key", KeyFamily::kGlobal, IsText, {"text"});
  add("plane-key", KeyFamily::kGlobal, IsPlane, {"plane"});
  // The file's number stands right after the key, then one character that is not looked at.
  add("file-name-key", KeyFamily::kGlobal, IsFileName, {"file-name"},
      std::string(kBlanks) + "([0-9])" + kBlanks + "(=)?", {"constant.numeric.decimal.zrc", "keyword.operator.assignment.zrc"});
  add("number-key", KeyFamily::kGlobal, IsNumeric, {"decimal"});
  add("character-number-key", KeyFamily::kCharacter, IsNumeric, {"decimal"});
  std::vector<std::string> key_rules = {"palette-key", "palette-or-mag-key", "text-key", "plane-key",
                                        "file-name-key", "number-key", "character-number-key"};

  std::string t = "{\n";
  t += "  \"$comment\": \"Written by zrk_zrc_grammar from the reader's key table; do not edit.\",\n";
  t += "  \"name\": \"zrkmake script\",\n";
  t += "  \"scopeName\": \"source.zrc\",\n";
  t += "  \"fileTypes\": [\"zrc\"],\n";
  t += "  \"patterns\": [\n    {\"include\": \"#comment\"},\n";
  for (const std::string& k : key_rules) t += "    {\"include\": \"#" + k + "\"},\n";
  t += "    {\"include\": \"#unknown\"}\n  ],\n";
  t += "  \"repository\": {\n";
  t += "    \"comment\": {\"name\": \"comment.line.semicolon.zrc\", \"match\": \";.*$\"},\n";
  for (const std::string& r : rules) t += r + ",\n";
  t += "    \"palette-entry\": {\"name\": \"constant.numeric.hex.zrc\", "
       "\"match\": \"(?:[-+][ \\\\t]*)?(?:0[ \\\\t]*[xX][ \\\\t]*)?[0-9A-Fa-f](?:[ \\\\t]*[0-9A-Fa-f])*\"},\n";
  t += "    \"separator\": {\"name\": \"punctuation.separator.comma.zrc\", \"match\": \",\"},\n";
  t += "    \"mag-name\": {\"name\": \"string.unquoted.file-name.zrc\", \"match\": \"[^,; \\\\t][^,;]*\"},\n";
  t += "    \"text\": {\"name\": \"string.unquoted.text.zrc\", \"match\": \"[^; \\\\t][^;]*\"},\n";
  t += "    \"plane\": {\"name\": \"constant.language.plane.zrc\", \"match\": \"[BbRrGg]\"},\n";
  t += "    \"file-name\": {\"name\": \"string.unquoted.file-name.zrc\", \"match\": \"[^; \\\\t][^;]*\"},\n";
  t += "    \"decimal\": {\"name\": \"constant.numeric.decimal.zrc\", \"match\": \"[-+]?[0-9]+\"},\n";
  t += "    \"unknown\": {\"name\": \"invalid.illegal.unknown-key.zrc\", \"match\": \"^[ \\\\t]*[^; \\\\t][^;]*\"}\n";
  t += "  }\n}\n";
  return t;
}

}  // namespace
}  // namespace zrk

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: zrk_zrc_grammar OUT.json\n";
    return 2;
  }
  std::ofstream file(argv[1], std::ios::binary);
  file << zrk::Grammar();
  file.close();
  if (!file) {
    std::cerr << "zrk_zrc_grammar: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
