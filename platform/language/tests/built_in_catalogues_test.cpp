#include "platform/language/built_in_catalogues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/language/tests/test_catalogues.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

// The numbered placeholders of a text, sorted: "{1} of {0}" gives "{0}", "{1}".
std::vector<std::u16string> Placeholders(std::u16string_view text) {
  std::vector<std::u16string> found;
  for (size_t open = text.find(u'{'); open != std::u16string_view::npos;
       open = text.find(u'{', open + 1)) {
    size_t end = open + 1;
    while (end < text.size() && text[end] >= u'0' && text[end] <= u'9')
      ++end;
    if (end > open + 1 && end < text.size() && text[end] == u'}') {
      found.emplace_back(text.substr(open, end + 1 - open));
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Every fault a catalogue table can carry, one line each; empty for a sound table.
std::vector<std::string> CatalogueProblems(const TranslationCatalogue& catalogue) {
  std::vector<std::string> problems;
  std::set<std::u16string_view> keys;
  for (size_t row = 0; row < catalogue.RowCount(); ++row) {
    const char16_t* key = catalogue.Cell(row, 0);
    const std::string where = "row " + std::to_string(row);
    if (key == nullptr || *key == u'\0') {
      problems.push_back(where + ": no key");
      continue;
    }
    if (!keys.insert(key).second) problems.push_back(where + ": repeats " + NarrowText(key));
    const std::vector<std::u16string> expected = Placeholders(key);
    for (size_t column = 1; column < catalogue.ColumnCount(); ++column) {
      const char16_t* text = catalogue.Cell(row, column);
      const std::string cell =
          where + " " + NarrowText(catalogue.Languages()[column - 1]) + " of " + NarrowText(key);
      if (text == nullptr || *text == u'\0') {
        problems.push_back(cell + ": empty");
      } else if (Placeholders(text) != expected) {
        problems.push_back(cell + ": placeholders differ");
      }
    }
  }
  return problems;
}

TEST(BuiltInCataloguesTest, ColumnsAreInTheirFixedOrder) {
  const std::vector<std::u16string> editor = {u"de", u"es", u"fr", u"zh", u"ko", u"ja",
                                              u"ru", u"it", u"pl", u"nl", u"sv"};
  std::vector<std::u16string> framework = editor;
  framework.insert(framework.begin(), u"uk");
  const auto editorLanguages = EditorCatalogue().Languages();
  const auto frameworkLanguages = FrameworkCatalogue().Languages();
  EXPECT_EQ(std::vector<std::u16string>(editorLanguages.begin(), editorLanguages.end()), editor);
  EXPECT_EQ(std::vector<std::u16string>(frameworkLanguages.begin(), frameworkLanguages.end()),
            framework);
}

TEST(BuiltInCataloguesTest, EveryRowIsComplete) {
  EXPECT_EQ(CatalogueProblems(EditorCatalogue()), std::vector<std::string>());
  EXPECT_EQ(CatalogueProblems(FrameworkCatalogue()), std::vector<std::string>());
  EXPECT_EQ(CatalogueProblems(test::TestEditorCatalogue()), std::vector<std::string>());
}

TEST(BuiltInCataloguesTest, TheCheckFindsEachKindOfFault) {
  static constexpr CatalogueRow<3> rows[] = {
      {u"Open {0}", u"{0} \u00F6ffnen", u"Ouvrir {0}"},
      {u"Open {0}", u"{0} \u00F6ffnen", u"Ouvrir {0}"},
      {u"Copy {0} to {1}", u"{0} nach {0}", u"Copier {1} vers {0}"},
      {u"Close", u"", nullptr},
      {nullptr, u"x", u"y"},
  };
  static constexpr std::array<std::u16string_view, 2> languages = {u"de", u"fr"};
  const TranslationCatalogue broken{std::span(rows), std::span(languages)};
  EXPECT_EQ(CatalogueProblems(broken), (std::vector<std::string>{
                                           "row 1: repeats Open {0}",
                                           "row 2 de of Copy {0} to {1}: placeholders differ",
                                           "row 3 de of Close: empty",
                                           "row 3 fr of Close: empty",
                                           "row 4: no key",
                                       }));
}

TEST(LookupTranslationTest, UsesTheEffectiveLanguage) {
  SetLanguageSetting(u"en");
  EXPECT_EQ(LookupTranslation(u"Save"), u"Save");
  SetLanguageSetting(u"de");
  // A key the catalogues do not hold comes back unchanged in any language.
  EXPECT_EQ(LookupTranslation(u"No such interface text {0}"), u"No such interface text {0}");
  SetLanguageSetting(u"auto");
}

}  // namespace
}  // namespace crl::platform
