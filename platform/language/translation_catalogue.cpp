#include "platform/language/translation_catalogue.h"

#include "platform/language/text_hash.h"

namespace crl::platform {

std::size_t TranslationCatalogue::KeyHash::operator()(std::u16string_view key) const {
  return static_cast<std::size_t>(HashWideText(key));
}

const char16_t* TranslationCatalogue::Cell(std::size_t row, std::size_t column) const {
  if (row >= rowCount_ || column >= columnCount_) return nullptr;
  return cellAt_(rows_, row, column);
}

std::optional<std::size_t> TranslationCatalogue::ColumnOf(std::u16string_view language) const {
  for (std::size_t i = 0; i < languages_.size(); ++i) {
    if (languages_[i] == language) return i + 1;
  }
  return std::nullopt;
}

void TranslationCatalogue::BuildIndex() const {
  // Room for twice the rows: the table never grows, and a lookup meets few keys per bucket.
  index_.reserve(rowCount_ * 2);
  for (std::size_t row = 0; row < rowCount_; ++row) {
    const char16_t* key = cellAt_(rows_, row, 0);
    if (key == nullptr) continue;
    index_.emplace(std::u16string_view(key), row);  // an earlier equal key stays
  }
  indexBuilt_.store(true);
}

std::optional<std::size_t> TranslationCatalogue::FindRow(std::u16string_view key) const {
  std::call_once(indexOnce_, [this] { BuildIndex(); });
  const auto found = index_.find(key);
  if (found == index_.end()) return std::nullopt;
  return found->second;
}

std::optional<std::u16string_view> TranslationCatalogue::Find(std::u16string_view key,
                                                              std::u16string_view language) const {
  const std::optional<std::size_t> row = FindRow(key);
  if (!row) return std::nullopt;
  const std::optional<std::size_t> column = ColumnOf(language);
  if (!column) return std::nullopt;
  const char16_t* text = cellAt_(rows_, *row, *column);
  if (text == nullptr) return std::nullopt;
  return std::u16string_view(text);
}

bool TranslationCatalogue::IndexBuilt() const {
  return indexBuilt_.load();
}

std::u16string LookupTranslationIn(const TranslationCatalogue& editor,
                                   const TranslationCatalogue& framework,
                                   std::u16string_view language, std::u16string_view text) {
  if (language == u"en") return std::u16string(text);
  if (auto translated = editor.Find(text, language)) return std::u16string(*translated);
  if (auto translated = framework.Find(text, language)) return std::u16string(*translated);
  return std::u16string(text);
}

}  // namespace crl::platform
