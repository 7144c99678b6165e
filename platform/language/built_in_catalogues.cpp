#include "platform/language/built_in_catalogues.h"

#include <iterator>

#include "platform/language/ui_language.h"

namespace crl::platform {
namespace {

constexpr std::array<std::u16string_view, 11> kEditorLanguages = {
    u"de", u"es", u"fr", u"zh", u"ko", u"ja", u"ru", u"it", u"pl", u"nl", u"sv"};
constexpr std::array<std::u16string_view, 12> kFrameworkLanguages = {
    u"uk", u"de", u"es", u"fr", u"zh", u"ko", u"ja", u"ru", u"it", u"pl", u"nl", u"sv"};

// Each table ends in an all-null row so that it stays well-formed however many rows the
// data file holds; the row is not part of the catalogue.
constexpr CatalogueRow<kEditorLanguages.size() + 1> kEditorRows[] = {
#include "platform/language/editor_catalogue.inc"
    {},
};

constexpr CatalogueRow<kFrameworkLanguages.size() + 1> kFrameworkRows[] = {
#include "platform/language/framework_catalogue.inc"
    {},
};

}  // namespace

const TranslationCatalogue& EditorCatalogue() {
  static const TranslationCatalogue catalogue{std::span(kEditorRows, std::size(kEditorRows) - 1),
                                              std::span(kEditorLanguages)};
  return catalogue;
}

const TranslationCatalogue& FrameworkCatalogue() {
  static const TranslationCatalogue catalogue{
      std::span(kFrameworkRows, std::size(kFrameworkRows) - 1), std::span(kFrameworkLanguages)};
  return catalogue;
}

std::u16string LookupTranslation(std::u16string_view text) {
  const std::u16string language = CurrentLanguage();
  if (language == u"en") return std::u16string(text);
  return LookupTranslationIn(EditorCatalogue(), FrameworkCatalogue(), language, text);
}

}  // namespace crl::platform
