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

// A value for a "{name}" of a text: a text, or a whole number written as std::to_string writes
// it (no text takes a fraction, and formatting one would bring printf's float code along).
// It only looks at the value, so it must not outlive the expression that made it.
struct TextValue {
  enum class Kind : unsigned char { kText, kSigned, kUnsigned };
  Kind kind = Kind::kText;
  std::string_view text = {};
  union {
    long long signed_number;
    unsigned long long unsigned_number = 0;
  };

  template <typename T>
  static TextValue Of(const T& value) {
    TextValue v;
    static_assert(!std::is_floating_point_v<T>, "a text's numbers are whole");
    if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
      v.kind = Kind::kSigned;
      v.signed_number = value;
    } else if constexpr (std::is_integral_v<T>) {
      v.kind = Kind::kUnsigned;
      v.unsigned_number = value;
    } else {
      v.text = std::string_view(value);
    }
    return v;
  }
};

// `english` translated, with each "{name}" replaced by the next of `values` in the order the
// names first appear in `english`.
std::string FillPlaceholders(std::string_view english, std::string_view translated,
                             const std::string* values, std::size_t count);
std::string FillPlaceholders(std::string_view english, std::string_view translated,
                             const TextValue* values, std::size_t count);

// Tr()'s work, out of line so that a call site only lays out its values.
std::string TranslatedText(std::string_view english);
std::string TranslatedText(std::string_view english, const TextValue* values, std::size_t count);

template <typename... Values>
std::string Tr(std::string_view english, const Values&... values) {
  if constexpr (sizeof...(Values) == 0) {
    return TranslatedText(english);
  } else {
    const TextValue texts[] = {TextValue::Of(values)...};
    return TranslatedText(english, texts, sizeof...(Values));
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
