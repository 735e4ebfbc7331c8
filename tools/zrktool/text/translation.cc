// Looking texts up in the built tables, and choosing the language as gettext does.
#include "zrktool/text/translation.h"

#include <algorithm>
#include <vector>

#include "zrktool/text/help_blocks.h"
#include "zrktool/text/translation_table.h"

namespace zrk::tool::msg {

namespace {

// Translate reads this on each call, so text translated before SetLanguage runs comes out in
// English.
Language current = Language::kEnglish;

std::string_view Code(Language language) { return language == Language::kJapanese ? "ja" : "en"; }

// Gives null when no table carries the language's code, which Find treats like a missing text.
const TranslationTable* TableOf(Language language) {
  for (std::size_t i = 0; i < kTranslationTableCount; ++i) {
    if (kTranslationTables[i].language == Code(language)) return &kTranslationTables[i];
  }
  return nullptr;
}

const TranslationEntry* Find(Language language, std::string_view english) {
  const TranslationTable* table = TableOf(language);
  if (table == nullptr) return nullptr;
  const TranslationEntry* begin = table->rows.entries;
  const TranslationEntry* end = begin + table->rows.count;
  // The binary search needs the rows sorted by their English text in string_view order; a row out
  // of place can be missed, and its text then silently stays English. lower_bound gives the first
  // row not less than the key, hence the equality test after it.
  const TranslationEntry* it = std::lower_bound(
      begin, end, english, [](const TranslationEntry& e, std::string_view s) { return e.english < s; });
  return it != end && it->english == english ? it : nullptr;
}

// The language of a locale or LANGUAGE entry: "ja", "ja_JP", "ja-JP", "ja_JP.UTF-8@x".
std::optional<Language> LanguageOfLocale(std::string_view locale) {
  // Without a separator, end is npos and substr keeps the whole name. "ja_JP.UTF-8" is cut at 2,
  // leaving "ja".
  const std::size_t end = locale.find_first_of("_-.@");
  return LanguageNamed(locale.substr(0, end));
}

bool IsPlaceholderChar(char c) { return (c >= 'a' && c <= 'z') || c == '_' || (c >= '0' && c <= '9'); }

// The length of the "{name}" at s[i], 0 when there is none.
std::size_t PlaceholderAt(std::string_view s, std::size_t i) {
  // Reads s[i] unchecked, so i must be below s.size().
  if (s[i] != '{') return 0;
  std::size_t j = i + 1;
  while (j < s.size() && IsPlaceholderChar(s[j])) ++j;
  // An empty "{}" or an unclosed "{name" counts as plain text. For "{n}" at 0, j stops at 2 and
  // the length is 3.
  return j > i + 1 && j < s.size() && s[j] == '}' ? j + 1 - i : 0;
}

// A number of a text, as the text puts it.
std::string NumberText(const TextValue& value) {
  // Text values must be handled before this call, since every kind but kSigned prints
  // unsigned_number.
  return value.kind == TextValue::Kind::kSigned ? std::to_string(value.signed_number)
                                                : std::to_string(value.unsigned_number);
}

}  // namespace

void SetLanguage(Language language) { current = language; }

Language CurrentLanguage() { return current; }

std::optional<Language> LanguageNamed(std::string_view name) {
  if (name == "ja") return Language::kJapanese;
  if (name == "en") return Language::kEnglish;
  return std::nullopt;
}

Language ChooseLanguage(const LanguageEnvironment& e) {
  std::string_view locale = !e.lc_all.empty()        ? e.lc_all
                            : !e.lc_messages.empty() ? e.lc_messages
                            : !e.lang.empty()        ? e.lang
                                                     : e.system_locale;
  // Tested before the LANGUAGE list, so a C locale gives English even when that list names
  // Japanese.
  if (locale.empty() || locale == "C" || locale == "POSIX" || locale.substr(0, 2) == "C.") {
    return Language::kEnglish;
  }
  std::string_view list = e.language;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    // Entries of unknown languages, and empty ones, are passed over: "fr:ja" gives Japanese, while
    // "en:ja" stops at English.
    if (auto language = LanguageOfLocale(list.substr(0, colon))) return *language;
    // The last entry has no colon; npos + 1 would wrap to 0 and repeat the same list forever.
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  return LanguageOfLocale(locale).value_or(Language::kEnglish);
}

std::string_view Translate(std::string_view english) { return TranslateIn(current, english); }

// An untranslated text comes back as the very view passed in, so the caller's characters must
// outlive the result.
std::string_view TranslateIn(Language language, std::string_view english) {
  if (language == Language::kEnglish) return english;
  const TranslationEntry* entry = Find(language, english);
  return entry != nullptr ? entry->translated : english;
}

std::string TrHelp(std::string_view english) {
  std::string out;
  // Pieces not marked as translated are copied unchanged, without a lookup.
  for (const HelpPiece& piece : HelpPieces(english)) out += piece.translated ? Translate(piece.text) : piece.text;
  return out;
}

bool HasTranslation(Language language, std::string_view english) {
  return language == Language::kEnglish || Find(language, english) != nullptr;
}

std::string FillPlaceholders(std::string_view english, std::string_view translated, const std::string* values,
                             std::size_t count) {
  std::vector<TextValue> views(count);
  // Only the text is set, so this relies on kText being the default kind of a TextValue.
  for (std::size_t i = 0; i < count; ++i) views[i].text = values[i];
  return FillPlaceholders(english, translated, views.data(), count);
}

// Values follow the order of names in the English, so a translation may reorder them: with "{a} of
// {b}", "{b}: {a}" and the values 3 and 5, the result is "5: 3".
std::string FillPlaceholders(std::string_view english, std::string_view translated, const TextValue* values,
                             std::size_t count) {
  // The names in the order of the English, each standing for the value of that place.
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < english.size(); ++i) {
    if (const std::size_t n = PlaceholderAt(english, i)) {
      const std::string_view name = english.substr(i, n);
      // A repeated name takes one value only: "{a} {b} {a}" needs two.
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      i += n - 1;
    }
  }
  std::string out;
  for (std::size_t i = 0; i < translated.size(); ++i) {
    if (const std::size_t n = PlaceholderAt(translated, i)) {
      const auto it = std::find(names.begin(), names.end(), translated.substr(i, n));
      const std::size_t index = static_cast<std::size_t>(it - names.begin());
      // A name unknown to the English, or one beyond count, stays in the output as written.
      // Inserted values are not scanned again, so braces inside them are kept.
      if (it != names.end() && index < count) {
        if (values[index].kind == TextValue::Kind::kText) {
          out += values[index].text;
        } else {
          out += NumberText(values[index]);
        }
        // One less than the length, as the loop's own step adds the last character.
        i += n - 1;
        continue;
      }
    }
    out += translated[i];
  }
  return out;
}

std::string TranslatedText(std::string_view english) { return std::string(Translate(english)); }

std::string TranslatedText(std::string_view english, const TextValue* values, std::size_t count) {
  // The English goes along with its translation because it alone fixes which value each name
  // stands for.
  return FillPlaceholders(english, Translate(english), values, count);
}

}  // namespace zrk::tool::msg
