// The lexical layer: what each line keeps, the columns of the kept bytes, line ends, the end
// mark and the cut of a long line, for the reader and the check alike.
#include "script/script_lexer.h"

#include <gtest/gtest.h>

#include <string>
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
