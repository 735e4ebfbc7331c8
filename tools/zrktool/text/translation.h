// zrktool's texts in the language of its user. The English of a text is its id: the message
// functions hand it to Tr() (or hold it in a Text constant), which gives the translation of
// the chosen language from the tables built from po/*.po, English when there is none.
// "{name}" in a text stands for a value; Tr() fills the names in the order in which they
// first appear in the English, so that a translation may order them as its language needs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace zrk::tool::msg {

enum class Language { kEnglish, kJapanese };

// The language of every text from now on (English until it is set).
void SetLanguage(Language language);
Language CurrentLanguage();

// "ja" and "en", as --lang takes them.
std::optional<Language> LanguageNamed(std::string_view name);

// The language gettext's rules choose from the environment: the locale of messages is the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty, else `system_locale` (the
// user's UI language on Windows, "" elsewhere). When that locale is C or POSIX (or none), the
// texts are English and LANGUAGE is not read; otherwise the first entry of the colon-separated
// LANGUAGE that names a language of ours (ja or en, with or without territory, code set or
// modifier) decides, then the locale's own language. English when nothing matches.
struct LanguageEnvironment {
  std::string_view language = {};
  std::string_view lc_all = {};
  std::string_view lc_messages = {};
  std::string_view lang = {};
  std::string_view system_locale = {};
};
Language ChooseLanguage(const LanguageEnvironment& environment);

// The translation of `english` in the current language; `english` itself when there is none.
// The result lives as long as the program (it is `english` or a table's text).
std::string_view Translate(std::string_view english);

// The translation of `english` in `language`, whatever the current language is; `english`
// itself when there is none.
std::string_view TranslateIn(Language language, std::string_view english);

// Whether `language` has a translation of `english`.
bool HasTranslation(Language language, std::string_view english);

// `english` translated, with each "{name}" replaced by the next of `values` in the order the
// names first appear in `english`.
std::string FillPlaceholders(std::string_view english, std::string_view translated,
                             const std::string* values, std::size_t count);

template <typename T>
std::string TextOfValue(const T& value) {
  if constexpr (std::is_arithmetic_v<T>) {
    return std::to_string(value);
  } else {
    return std::string(std::string_view(value));
  }
}

template <typename... Values>
std::string Tr(std::string_view english, const Values&... values) {
  if constexpr (sizeof...(Values) == 0) {
    return std::string(Translate(english));
  } else {
    const std::string texts[] = {TextOfValue(values)...};
    return FillPlaceholders(english, Translate(english), texts, sizeof...(Values));
  }
}

// A help text translated piece by piece (its paragraphs, list entries and headings, as
// help_blocks.h cuts it), so that a change to one option's lines leaves the others' translations.
std::string TrHelp(std::string_view english);

// A fixed text: its English in the source, its translation wherever it is read.
struct Text {
  const char* english;
  operator std::string_view() const { return Translate(english); }
  operator std::string() const { return str(); }
  std::string str() const { return std::string(Translate(english)); }
  // The translation, terminated like every text of the tables.
  const char* c_str() const { return Translate(english).data(); }
};

inline std::string operator+(std::string a, const Text& b) { return a.append(std::string_view(b)); }
inline std::string operator+(const Text& a, const std::string& b) { return a.str() + b; }

}  // namespace zrk::tool::msg
