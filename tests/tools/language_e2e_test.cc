// The built zrktool in Japanese and in English: the locale variables and --lang choose the
// language, and only the words change: the diagnostics keep their places, severities and
// codes, in the text, gnu and JSON forms alike.
#if defined(ZRKTOOL_PATH)

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/user_language.h"
#include "support/test_support.h"

namespace zrk {
namespace {

const std::vector<std::string> kLocaleVariables = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// zrktool run in `dir` with only the locale variables given in `env`.
test::RunResult Zrktool(const test::TempDir& dir, const std::vector<std::string>& args,
                        const std::vector<std::string>& env) {
  test::RunOptions options;
  options.cwd = dir.path();
  options.unset_env = kLocaleVariables;
  options.env = env;
  return test::Run(ZRKTOOL_PATH, args, options);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool HasNonAscii(const std::string& s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return true;
  }
  return false;
}

// A gnu line without its message: "FILE:LINE:COLUMN: SEVERITY: [CODE]".
std::string Frame(const std::string& line) {
  for (const char* severity : {": error: ", ": warning: ", ": note: "}) {
    const std::size_t at = line.find(severity);
    const std::size_t code = line.rfind(" [");
    if (at != std::string::npos && code != std::string::npos && code > at && line.back() == ']') {
      return line.substr(0, at + std::string(severity).size()) + line.substr(code + 1);
    }
  }
  return "no diagnostic: " + line;
}

// The values of every "code" member of a JSON document, in order.
std::vector<std::string> Codes(const std::string& json) {
  std::vector<std::string> found;
  const std::string key = "\"code\":";
  for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
    const std::size_t open = json.find('"', at + key.size());
    const std::size_t close = open == std::string::npos ? open : json.find('"', open + 1);
    if (close != std::string::npos) found.push_back(json.substr(open + 1, close - open - 1));
  }
  return found;
}

class ZrktoolLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unknown key (the format's own Desiner), a value out of range, a character with no
    // pattern, and a last line without its line feed.
    dir_.Write("s.zrc", std::string("CharNo=1\r\nDesigner=me\r\nChar1DispX=9999\r\nTime=70"));
  }
  test::TempDir dir_;
};

TEST_F(ZrktoolLanguage, LocaleAndLangGiveJapaneseWithTheSameDiagnostics) {
  const std::vector<std::string> gnu = {"check", "s.zrc", "--format", "gnu"};
  const test::RunResult english = Zrktool(dir_, gnu, {"LANG=C"});
  const test::RunResult by_locale = Zrktool(dir_, gnu, {"LANG=ja_JP.UTF-8"});
  std::vector<std::string> with_lang = gnu;
  with_lang.push_back("--lang");
  with_lang.push_back("ja");
  const test::RunResult by_option = Zrktool(dir_, with_lang, {"LANG=C", "LC_ALL=C"});
  const test::RunResult by_language = Zrktool(dir_, gnu, {"LANGUAGE=fr:ja", "LANG=de_DE.UTF-8"});
  const test::RunResult option_wins = Zrktool(dir_, {"check", "s.zrc", "--format", "gnu", "--lang=en"},
                                              {"LANG=ja_JP.UTF-8"});

  EXPECT_EQ(english.status, 1);
  EXPECT_FALSE(HasNonAscii(english.out));
  EXPECT_NE(english.out.find("unknown key 'Designer'; did you mean 'Desiner'?"), std::string::npos);
  EXPECT_TRUE(HasNonAscii(by_locale.out));
  EXPECT_EQ(by_option.out, by_locale.out);
  EXPECT_EQ(by_language.out, by_locale.out);
  EXPECT_EQ(option_wins.out, english.out);
  for (const test::RunResult* r : {&by_locale, &by_option, &by_language}) EXPECT_EQ(r->status, english.status);

  const std::vector<std::string> en = Lines(english.out), ja = Lines(by_locale.out);
  ASSERT_EQ(ja.size(), en.size());
  ASSERT_GE(en.size(), 4u);
  for (std::size_t i = 0; i < en.size(); ++i) {
    SCOPED_TRACE(en[i]);
    EXPECT_EQ(Frame(ja[i]), Frame(en[i]));
    EXPECT_NE(ja[i], en[i]);
  }
}

TEST_F(ZrktoolLanguage, TextAndJsonFormsKeepTheirShapeAndCodes) {
  const test::RunResult en_text = Zrktool(dir_, {"check", "s.zrc"}, {"LANG=C"});
  const test::RunResult ja_text = Zrktool(dir_, {"check", "s.zrc", "--lang", "ja"}, {});
  // The source lines and markers under each diagnostic stay as they are.
  const std::vector<std::string> en = Lines(en_text.out), ja = Lines(ja_text.out);
  ASSERT_EQ(ja.size(), en.size());
  for (std::size_t i = 0; i < en.size(); ++i) {
    if (en[i].rfind("  | ", 0) == 0) {
      EXPECT_EQ(ja[i], en[i]);
    }
  }

  const test::RunResult en_json = Zrktool(dir_, {"check", "s.zrc", "--format", "json"}, {"LANG=C"});
  const test::RunResult ja_json = Zrktool(dir_, {"check", "s.zrc", "--format", "json"}, {"LC_ALL=ja_JP.UTF-8"});
  EXPECT_FALSE(Codes(en_json.out).empty());
  EXPECT_EQ(Codes(ja_json.out), Codes(en_json.out));
  EXPECT_NE(ja_json.out, en_json.out);
  EXPECT_TRUE(HasNonAscii(ja_json.out));
}

// Without any locale variable the system's UI language decides (on Windows; elsewhere there
// is none, and the texts are English). CI runs it once more under wine with a Japanese UI
// language, and says so with ZRK_TEST_JAPANESE_UI=1.
TEST_F(ZrktoolLanguage, WithoutVariablesTheUiLanguageDecides) {
  const test::RunResult r = Zrktool(dir_, {"nope"}, {});
  const bool japanese = SystemUiLanguage().rfind("ja", 0) == 0;
  if (std::getenv("ZRK_TEST_JAPANESE_UI") != nullptr) {
    ASSERT_TRUE(japanese) << SystemUiLanguage();
  }
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(HasNonAscii(r.err), japanese) << r.err;
}

}  // namespace
}  // namespace zrk

#endif
