#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace crl::platform {

// One row of a compiled-in catalogue: the English key, then one translation per language
// column. The texts are constant and zero-terminated; the catalogue refers to them, never
// copies them.
template <std::size_t Columns>
using CatalogueRow = std::array<const char16_t*, Columns>;

// A read-only catalogue of English keys and their translations, with a hash index over the
// keys that is built, once and thread-safely, the first time a key is looked up.
class TranslationCatalogue {
 public:
  template <std::size_t Columns, std::size_t Extent>
  TranslationCatalogue(std::span<const CatalogueRow<Columns>, Extent> rows,
                       std::span<const std::u16string_view, Columns - 1> languages)
      : rows_(rows.data()),
        rowCount_(rows.size()),
        columnCount_(Columns),
        languages_(languages.begin(), languages.end()),
        cellAt_(&CellOf<Columns>) {}

  TranslationCatalogue(const TranslationCatalogue&) = delete;
  TranslationCatalogue& operator=(const TranslationCatalogue&) = delete;

  std::size_t RowCount() const { return rowCount_; }
  // The English column plus one per language.
  std::size_t ColumnCount() const { return columnCount_; }
  std::span<const std::u16string> Languages() const { return languages_; }

  // Column 0 holds the key. Null when the table left the cell out.
  const char16_t* Cell(std::size_t row, std::size_t column) const;

  // The column holding a language's translations (1 and up), if the catalogue has one.
  std::optional<std::size_t> ColumnOf(std::u16string_view language) const;

  // The row whose key equals the text exactly; of two equal keys, the first.
  std::optional<std::size_t> FindRow(std::u16string_view key) const;

  // The translation of a key into a language; nothing when the key, the column or the cell
  // is missing.
  std::optional<std::u16string_view> Find(std::u16string_view key,
                                          std::u16string_view language) const;

  // Whether a lookup has needed the index yet.
  bool IndexBuilt() const;

 private:
  struct KeyHash {
    std::size_t operator()(std::u16string_view key) const;
  };

  template <std::size_t Columns>
  static const char16_t* CellOf(const void* rows, std::size_t row, std::size_t column) {
    return static_cast<const CatalogueRow<Columns>*>(rows)[row][column];
  }

  void BuildIndex() const;

  const void* rows_;
  std::size_t rowCount_;
  std::size_t columnCount_;
  std::vector<std::u16string> languages_;
  const char16_t* (*cellAt_)(const void*, std::size_t, std::size_t);

  mutable std::once_flag indexOnce_;
  mutable std::atomic<bool> indexBuilt_{false};
  mutable std::unordered_map<std::u16string_view, std::size_t, KeyHash> index_;
};

// The editor's lookup rule over two catalogues: English returns the text; otherwise the
// editor catalogue answers when it has the key and the language, then the framework
// catalogue (consulted only then), and the text comes back unchanged when neither does.
std::u16string LookupTranslationIn(const TranslationCatalogue& editor,
                                   const TranslationCatalogue& framework,
                                   std::u16string_view language, std::u16string_view text);

}  // namespace crl::platform
