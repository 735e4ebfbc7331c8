// zrktool's texts in another language: how the language is chosen from the environment and
// --lang, how placeholders are filled in a translation's own order, and that the meanings of
// the compiler's messages (which the sources hold as data, not as Tr() calls) are translated.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/message_catalogue.h"
#include "platform/memory_file_system.h"
#include "zrktool/cli/zrktool.h"
#include "zrktool/io/exit_status.h"
#include "zrktool/text/help_blocks.h"
#include "zrktool/text/tool_messages.h"
#include "zrktool/text/translation.h"

namespace zrk::tool {
namespace {

using msg::Language;

TEST(Translation, LanguageIsChosenAsGettextChoosesIt) {
  struct Case {
    const char* name;
    msg::LanguageEnvironment env;
    Language want;
  };
  const Case cases[] = {
      {"nothing set", {}, Language::kEnglish},
      {"LANG", {.lang = "ja_JP.UTF-8"}, Language::kJapanese},
      {"LANG with a modifier", {.lang = "ja_JP.eucJP@x"}, Language::kJapanese},
      {"LANG of another language", {.lang = "de_DE.UTF-8"}, Language::kEnglish},
      {"LC_MESSAGES before LANG", {.lc_messages = "en_US.UTF-8", .lang = "ja_JP.UTF-8"}, Language::kEnglish},
      {"LC_ALL before LC_MESSAGES", {.lc_all = "ja_JP.UTF-8", .lc_messages = "C"}, Language::kJapanese},
      {"an empty LC_ALL is not set", {.lc_all = "", .lang = "ja_JP.UTF-8"}, Language::kJapanese},
      {"LANGUAGE before the locale", {.language = "ja", .lang = "en_US.UTF-8"}, Language::kJapanese},
      {"LANGUAGE ignored under C", {.language = "ja", .lang = "C"}, Language::kEnglish},
      {"LANGUAGE ignored under POSIX", {.language = "ja", .lc_all = "POSIX", .lang = "ja_JP.UTF-8"},
       Language::kEnglish},
      {"LANGUAGE ignored under C.UTF-8", {.language = "ja", .lang = "C.UTF-8"}, Language::kEnglish},
      {"LANGUAGE ignored without a locale", {.language = "ja"}, Language::kEnglish},
      {"LANGUAGE's first language of ours", {.language = "fr:de_DE:ja_JP:en", .lang = "fr_FR.UTF-8"},
       Language::kJapanese},
      {"LANGUAGE's English first", {.language = "en_GB:ja", .lang = "ja_JP.UTF-8"}, Language::kEnglish},
      {"LANGUAGE without a language of ours", {.language = "fr:de", .lang = "ja_JP.UTF-8"}, Language::kJapanese},
      {"the UI language without variables", {.system_locale = "ja-JP"}, Language::kJapanese},
      {"the variables before the UI language", {.lang = "C", .system_locale = "ja-JP"}, Language::kEnglish},
      {"LANGUAGE with the UI language", {.language = "ja", .system_locale = "en-US"}, Language::kJapanese},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(msg::ChooseLanguage(c.env), c.want);
  }
}

TEST(Translation, PlaceholdersAreFilledByName) {
  const std::string values[] = {"'9999'", "'DispX'", "0 to 640"};
  // The translation names the values in another order, one twice, and keeps a brace that
  // is no placeholder.
  EXPECT_EQ(msg::FillPlaceholders("value {value} of {key} must be {range}", "{key}={value}? {range} {key} {x,y}",
                                  values, 3),
            "'DispX'='9999'? 0 to 640 'DispX' {x,y}");
  // A name the English does not have stays as written.
  EXPECT_EQ(msg::FillPlaceholders("{a}", "{b} {a}", values, 1), "{b} '9999'");
}

// Tr() hands its values over as views; each number reads as std::to_string writes it.
TEST(Translation, NumbersAndTextsAreWrittenAsToStringWrites) {
  const std::string file = "A.ZRK";
  const char* key = "DispX";
  const msg::TextValue values[] = {
      msg::TextValue::Of(-7),
      msg::TextValue::Of(std::numeric_limits<unsigned long long>::max()),
      msg::TextValue::Of(std::numeric_limits<long long>::min()),
      msg::TextValue::Of(static_cast<unsigned short>(65535)),
      msg::TextValue::Of(file),
      msg::TextValue::Of(std::string_view("view")),
      msg::TextValue::Of(key),
  };
  EXPECT_EQ(msg::FillPlaceholders("{a} {b} {c} {d} {e} {f} {g}", "{g}/{f}/{e}/{d}/{c}/{b}/{a}", values, 7),
            "DispX/view/A.ZRK/65535/-9223372036854775808/18446744073709551615/-7");
}

TEST(Translation, HelpTextsAreCutIntoParagraphsEntriesAndHeadings) {
  const std::string help =
      "Usage: zrktool x A\n"
      "       zrktool x B\n"
      "\n"
      "Does x, in two\n"
      "lines.\n"
      "\n"
      "Options:\n"
      "  -o OUT    where, written\n"
      "            on two lines\n"
      "  --json    as JSON\n"
      "Exit status: 0 done; 1\n"
      "otherwise.\n";
  std::vector<std::string> got;
  for (const msg::HelpPiece& p : msg::HelpPieces(help)) got.push_back((p.translated ? "T:" : "-:") + std::string(p.text));
  const std::vector<std::string> want = {
      "T:Usage: zrktool x A\n       zrktool x B\n", "-:\n", "T:Does x, in two\nlines.\n", "-:\n", "T:Options:\n",
      "T:  -o OUT    where, written\n            on two lines\n", "T:  --json    as JSON\n",
      "T:Exit status: 0 done; 1\notherwise.\n"};
  EXPECT_EQ(got, want);
  // Pieces translated one by one give the whole text back where there is no translation.
  EXPECT_EQ(msg::TrHelp(help), help);
}

TEST(Translation, EveryMeaningOfTheCompilersMessagesIsTranslated) {
  for (const MessageEntry& e : MessageCatalogue()) {
    SCOPED_TRACE(e.code);
    EXPECT_TRUE(msg::HasTranslation(Language::kJapanese, e.english));
    EXPECT_TRUE(msg::HasTranslation(Language::kJapanese, e.todo));
  }
}

// The documents' generator asks for Japanese while zrktool's own language stays as it is.
TEST(Translation, TranslateInIgnoresTheCurrentLanguage) {
  const std::string_view english = MessageCatalogue().front().english;
  msg::SetLanguage(Language::kJapanese);
  const std::string japanese(msg::Translate(english));
  msg::SetLanguage(Language::kEnglish);
  ASSERT_NE(japanese, english);
  EXPECT_EQ(msg::TranslateIn(Language::kJapanese, english), japanese);
  EXPECT_EQ(msg::Translate(english), english);
  msg::SetLanguage(Language::kJapanese);
  EXPECT_EQ(msg::TranslateIn(Language::kEnglish, english), english);
  msg::SetLanguage(Language::kEnglish);
}

TEST(Translation, LangChoosesTheLanguageOfOneRun) {
  MemoryFileSystem files;
  ASSERT_EQ(msg::CurrentLanguage(), Language::kEnglish);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  msg::SetLanguage(Language::kJapanese);
  const std::string japanese = msg::UnknownCommand("nope");
  const std::string japanese_option = msg::UnknownOption("info", "--x");
  msg::SetLanguage(Language::kEnglish);
  ASSERT_NE(japanese, msg::UnknownCommand("nope"));
  const Case cases[] = {
      {{"--lang", "ja", "nope"}, kExitUsage, japanese},
      {{"nope", "--lang=ja"}, kExitUsage, japanese},
      {{"info", "--x", "--lang", "ja"}, kExitUsage, japanese_option},
      {{"--lang", "en", "nope"}, kExitUsage, msg::UnknownCommand("nope")},
      // After "--" it is a name, not the option.
      {{"info", "--lang=ja", "--", "--lang"}, kExitBadInput, ""},
      {{"--lang", "de", "nope"}, kExitUsage, msg::BadOptionValue("", "--lang", "de", msg::kLanguages)},
      {{"check", "--lang"}, kExitUsage, msg::MissingValue("check", "--lang")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    BufferConsole console;
    EXPECT_EQ(RunZrktool(c.args, files, console), c.status);
    if (!c.err.empty()) {
      EXPECT_EQ(console.err, c.err);
    }
    // The language of the caller holds again after the run.
    EXPECT_EQ(msg::CurrentLanguage(), Language::kEnglish);
  }
}

}  // namespace
}  // namespace zrk::tool
