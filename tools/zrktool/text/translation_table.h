// The tables that the build makes from po/*.po: for each language its translations, sorted
// by their English bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace zrk::tool::msg {

struct TranslationEntry {
  std::string_view english;
  std::string_view translated;
};

struct TranslationTable {
  std::string_view language;  // "ja"
  struct {
    const TranslationEntry* entries;
    std::size_t count;
  } rows;
};

extern const TranslationTable kTranslationTables[];
extern const std::size_t kTranslationTableCount;

}  // namespace zrk::tool::msg
