#include "platform/language/translation_catalogue.h"

#include <gtest/gtest.h>

#include "platform/language/tests/test_catalogues.h"

namespace crl::platform {
namespace {

constexpr std::array<std::u16string_view, 2> kTwoLanguages = {u"de", u"fr"};

TEST(TranslationCatalogueTest, FindsKeysExactlyAndTheFirstOfEqualKeys) {
  static constexpr CatalogueRow<3> rows[] = {
      {u"Save", u"Speichern-1", u"Enregistrer-1"},
      {u"Save", u"Speichern-2", u"Enregistrer-2"},
      {u"Open", u"\u00D6ffnen", nullptr},
  };
  const TranslationCatalogue catalogue{std::span(rows), std::span(kTwoLanguages)};
  EXPECT_EQ(catalogue.RowCount(), 3u);
  EXPECT_EQ(catalogue.ColumnCount(), 3u);
  EXPECT_FALSE(catalogue.IndexBuilt());

  EXPECT_EQ(catalogue.Find(u"Save", u"de"), u"Speichern-1");
  EXPECT_EQ(catalogue.Find(u"Save", u"fr"), u"Enregistrer-1");
  EXPECT_TRUE(catalogue.IndexBuilt());
  EXPECT_EQ(catalogue.Find(u"Open", u"de"), u"\u00D6ffnen");
  EXPECT_EQ(catalogue.Find(u"Open", u"fr"), std::nullopt);  // a cell left out
  EXPECT_EQ(catalogue.Find(u"Save", u"es"), std::nullopt);
  EXPECT_EQ(catalogue.Find(u"Save", u""), std::nullopt);
  for (std::u16string_view key : {u"Sav", u"Save ", u"save", u""}) {
    EXPECT_EQ(catalogue.FindRow(key), std::nullopt) << ::testing::PrintToString(std::u16string(key));
  }
  EXPECT_EQ(catalogue.ColumnOf(u"fr"), 2u);
  EXPECT_EQ(catalogue.Cell(0, 3), nullptr);
  EXPECT_EQ(catalogue.Cell(3, 0), nullptr);
}

TEST(TranslationCatalogueTest, AnEmptyCatalogueFindsNothing) {
  const TranslationCatalogue catalogue{std::span<const CatalogueRow<3>>(),
                                       std::span(kTwoLanguages)};
  EXPECT_EQ(catalogue.RowCount(), 0u);
  EXPECT_EQ(catalogue.Find(u"Save", u"de"), std::nullopt);
}

TEST(LookupTranslationInTest, EditorFirstThenFrameworkThenTheText) {
  struct Case {
    std::u16string_view language;
    std::u16string_view key;
    std::u16string_view expected;
  };
  const Case cases[] = {
      {u"en", u"Save", u"Save"},
      {u"de", u"Save", u"de Save"},
      {u"sv", u"Save", u"sv Save"},
      {u"de", u"Shared", u"de Shared"},  // in both: the editor answers
      {u"uk", u"Shared", u"uk Shared (framework)"},
      {u"uk", u"Save", u"Save"},  // only the editor has it, and it has no Ukrainian
      {u"es", u"Cancel", u"es Cancel"},
      {u"xx", u"Save", u"Save"},
      {u"de", u"Not in either", u"Not in either"},
      {u"", u"Save", u"Save"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LookupTranslationIn(test::TestEditorCatalogue(), test::TestFrameworkCatalogue(),
                                  c.language, c.key),
              c.expected)
        << ::testing::PrintToString(std::u16string(c.language)) << " "
        << ::testing::PrintToString(std::u16string(c.key));
  }
}

TEST(LookupTranslationInTest, FrameworkIndexWaitsForAnEditorMiss) {
  static constexpr CatalogueRow<3> editorRows[] = {{u"Save", u"de Save", u"fr Save"}};
  static constexpr CatalogueRow<3> frameworkRows[] = {{u"Cancel", u"de Cancel", u"fr Cancel"}};
  const TranslationCatalogue editor{std::span(editorRows), std::span(kTwoLanguages)};
  const TranslationCatalogue framework{std::span(frameworkRows), std::span(kTwoLanguages)};

  EXPECT_EQ(LookupTranslationIn(editor, framework, u"en", u"Save"), u"Save");
  EXPECT_FALSE(editor.IndexBuilt());  // English looks nothing up
  EXPECT_EQ(LookupTranslationIn(editor, framework, u"fr", u"Save"), u"fr Save");
  EXPECT_TRUE(editor.IndexBuilt());
  EXPECT_FALSE(framework.IndexBuilt());
  EXPECT_EQ(LookupTranslationIn(editor, framework, u"fr", u"Cancel"), u"fr Cancel");
  EXPECT_TRUE(framework.IndexBuilt());
}

}  // namespace
}  // namespace crl::platform
