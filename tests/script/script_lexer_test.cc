// The lexical layer: what each line keeps, the columns of the kept bytes, line ends, the end
// mark and the cut of a long line, for the reader and the check alike.
#include "script/script_lexer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_file_system.h"
#include "support/test_support.h"

namespace zrk {
namespace {

std::vector<LexedLine> Lex(const std::string& bytes, bool stop_when_too_long = false) {
  ScriptLexer lexer(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  lexer.KeepRaw(4096);
  std::vector<LexedLine> lines;
  for (LexedLine l; lexer.Next(l, stop_when_too_long);) lines.push_back(l);
  return lines;
}

TEST(ScriptLexer, KeepsTheTextAndTheColumnsOfEachLine) {
  struct Want {
    std::string text;
    std::vector<int> columns;
    bool ended;
    int comment_column;
    int lone_cr_column;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Want> want;
  };
  const std::vector<Case> cases = {
      {"blanks and a comment", " a\t= b ;c d\n", {{"a=b", {2, 4, 6}, true, 8, 0}}},
      {"CR LF", "a=1\r\nb=2\r\n", {{"a=1", {1, 2, 3}, true, 0, 0}, {"b=2", {1, 2, 3}, true, 0, 0}}},
      {"a CR alone ends no line", "a=1\rb=2\n", {{"a=1b=2", {1, 2, 3, 5, 6, 7}, true, 0, 4}}},
      {"a CR before the end mark or the end", "a=1\r\x1A", {{"a=1", {1, 2, 3}, false, 0, 0}}},
      {"empty and comment lines count",
       "\n;x\n  \nk=v",
       {{"", {}, true, 0, 0}, {"", {}, true, 1, 0}, {"", {}, true, 0, 0}, {"k=v", {1, 2, 3}, false, 0, 0}}},
      {"the end mark ends the input",
       "a=1\nb\x1A=2\nc=3\n",
       {{"a=1", {1, 2, 3}, true, 0, 0}, {"b", {1}, false, 0, 0}}},
      {"the bytes as written are kept", "a = 1\r\n", {{"a=1", {1, 3, 5}, true, 0, 0}}},
      {"a zero byte is kept", std::string("a\0b\n", 4), {{std::string("a\0b", 3), {1, 2, 3}, true, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<LexedLine> got = Lex(c.bytes);
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].number, static_cast<long long>(i + 1));
      EXPECT_EQ(got[i].text, c.want[i].text);
      EXPECT_EQ(got[i].columns, c.want[i].columns);
      EXPECT_EQ(got[i].ended, c.want[i].ended);
      EXPECT_EQ(got[i].comment_column, c.want[i].comment_column);
      EXPECT_EQ(got[i].lone_cr_column, c.want[i].lone_cr_column);
    }
  }
}

// The byte offset each line begins at, whatever ended the line before it.
TEST(ScriptLexer, EachLineKnowsWhereItBegins) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::size_t> begins;
  };
  const std::vector<Case> cases = {
      {"line feeds", "a=1\nbb=2\n\nc", {0, 4, 9, 10}},
      {"CR LF", "a=1\r\nb=2\r\n", {0, 5}},
      {"a CR alone, read ahead", "a\rb=2\nc\n", {0, 6}},
      {"several CRs before the line feed", "a\r\r\nb\n", {0, 4}},
      {"a comment", "; x\nk=v\n", {0, 4}},
      {"up to the end mark", "a=1\nb\x1A\nc\n", {0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::size_t> begins;
    for (const LexedLine& l : Lex(c.bytes)) begins.push_back(l.begin);
    EXPECT_EQ(begins, c.begins);
  }
  // From a file, across the chunks it is read in.
  MemoryFileSystem fs;
  const std::string line = "Time=12\r\n";
  std::string big;
  while (big.size() < 3 * ScriptLexer::kChunk) big += line;
  fs.files["s.zrc"] = test::Bytes(big);
  std::unique_ptr<InputFile> file = fs.OpenRead("s.zrc");
  ScriptLexer lexer(*file);
  std::size_t at = 0;
  for (LexedLine l; lexer.Next(l, true); at += line.size()) {
    ASSERT_EQ(l.begin, at);
  }
  EXPECT_EQ(at, big.size());
}

// What the compile hands on of each line: nothing of an empty line or of one no line feed
// ends, and the text up to a zero byte.
TEST(ScriptLexer, AppliedTextIsWhatTheCompileHandsOn) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"a line", " a = 1 ;c\r\n", "a=1"},
      {"no line feed", "a=1", std::nullopt},
      {"an empty line", " \t\r\n", std::nullopt},
      {"a comment", ";a=1\n", std::nullopt},
      {"a zero byte ends the text", std::string("a\0b\n", 4), "a"},
      {"a zero byte first leaves an empty text that is still handed on", std::string("\0b\n", 3), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<LexedLine> got = Lex(c.bytes);
    ASSERT_EQ(got.size(), 1u);
    const std::optional<std::string_view> text = AppliedText(got[0]);
    ASSERT_EQ(text.has_value(), c.want.has_value());
    if (text) {
      EXPECT_EQ(std::string(*text), *c.want);
    }
  }
}

// Every line the script holds comes out applied: those after a 0x1A, those a lone carriage
// return joins to another, and a last line without a line feed.
TEST(ScriptLexer, EveryLineExposedHidesNoLine) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {"lines as they are", "a=1\r\nb=2\n", {"a=1", "b=2"}},
      {"after a mark, mid-line or not", "a=1\x1A" "b=2\n\x1A" "c=3\n", {"a=1", "b=2", "c=3"}},
      {"joined by a lone CR", ";x\ra=1\rb=2\n", {"a=1", "b=2"}},
      {"a last line without a line feed", "a=1\nb=2", {"a=1", "b=2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> exposed = EveryLineExposed(test::Bytes(c.bytes));
    ScriptLexer lexer(exposed);
    std::vector<std::string> texts;
    for (LexedLine l; lexer.Next(l, false);) {
      if (const std::optional<std::string_view> text = AppliedText(l)) texts.emplace_back(*text);
    }
    EXPECT_EQ(texts, c.texts);
  }
}

TEST(ScriptLexer, KeepsTheBytesAsWrittenWhenAsked) {
  const std::vector<LexedLine> got = Lex("a = 1 ; c\r\nb\n");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].raw, "a = 1 ; c\r");
  EXPECT_EQ(got[1].raw, "b");
}

TEST(ScriptLexer, TheEndMarkIsPlaced) {
  const std::string bytes = "a=1\n; x\x1A rest\n\n \x1A\r\nmore";
  ScriptLexer lexer(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  LexedLine l;
  while (lexer.Next(l, false)) {
  }
  EXPECT_EQ(lexer.end(), LexEnd::kMark);
  EXPECT_EQ(lexer.mark_line(), 2);
  EXPECT_EQ(lexer.mark_column(), 4);
  // The rest of the mark's line and the last line hold something.
  EXPECT_EQ(lexer.LinesAfterMark(), 2);
}

// A line longer than kMaxLineLength: cut where it grows too long, and read on to its line
// feed only when asked; the reader stops at once, the check sees the whole line.
TEST(ScriptLexer, ALongLineIsCut) {
  const std::string bytes = std::string(300, 'a') + "\nb=1\n";
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop);
    const std::vector<LexedLine> got = Lex(bytes, stop);
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(got[0].too_long);
    EXPECT_EQ(got[0].text.size(), kMaxLineLength);
    EXPECT_EQ(got[0].too_long_column, 256);
    EXPECT_EQ(got[0].ended, !stop);
    EXPECT_EQ(got[0].length, stop ? 256 : 300);
  }
}

TEST(ScriptLexer, ReadsAFileInChunksAndTellsAReadError) {
  MemoryFileSystem fs;
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "Time=" + std::to_string(i % 9 + 1) + "\n";
  fs.files["s.zrc"] = test::Bytes(big);
  fs.read_fails_at["s.zrc"] = 100000;
  std::unique_ptr<InputFile> file = fs.OpenRead("s.zrc");
  ScriptLexer lexer(*file);
  long long lines = 0;
  for (LexedLine l; lexer.Next(l, true);) lines += l.ended;
  EXPECT_EQ(lexer.end(), LexEnd::kReadError);
  EXPECT_GT(lines, 0);
  EXPECT_LT(lines, 20000);
}

}  // namespace
}  // namespace zrk
