#include "catalog/caption_styles/caption_vocabulary.h"

#include <gtest/gtest.h>

#include <set>

namespace rhv::project {
namespace {

template <typename Value>
void CheckTable(std::span<const CaptionVocabularyEntry<Value>> table, std::size_t count) {
  ASSERT_EQ(table.size(), count);
  std::set<std::u16string_view> names;
  std::set<std::string_view> keys;
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(table[i].value), i);
    EXPECT_FALSE(table[i].name.empty());
    EXPECT_FALSE(table[i].key.empty());
    EXPECT_TRUE(names.insert(table[i].name).second) << table[i].key;
    EXPECT_TRUE(keys.insert(table[i].key).second) << table[i].key;
  }
}

TEST(CaptionVocabularyTest, TablesAreWellFormed) {
  CheckTable(CaptionCasingTable(), 4);
  CheckTable(CaptionWindowTable(), 3);
}

TEST(CaptionVocabularyTest, CasingNamesAndKeys) {
  struct Case {
    int value;
    std::u16string_view name;
    std::string_view key;
  };
  const Case cases[] = {
      {0, u"As Written", "asWritten"}, {1, u"Uppercase", "uppercase"},
      {2, u"Title Case", "titleCase"}, {3, u"Lowercase", "lowercase"},
      {4, u"As Written", "asWritten"}, {-1, u"As Written", "asWritten"},
  };
  for (const Case& c : cases) {
    const auto casing = static_cast<CaptionCasing>(c.value);
    EXPECT_EQ(CaptionCasingName(casing), c.name) << c.value;
    EXPECT_EQ(CaptionCasingKey(casing), c.key) << c.value;
  }
}

TEST(CaptionVocabularyTest, WindowNamesAndKeys) {
  struct Case {
    int value;
    std::u16string_view name;
    std::string_view key;
  };
  const Case cases[] = {
      {0, u"Line", "line"}, {1, u"Word", "word"},  {2, u"Run", "run"},
      {3, u"Line", "line"}, {-7, u"Line", "line"},
  };
  for (const Case& c : cases) {
    const auto window = static_cast<CaptionWindow>(c.value);
    EXPECT_EQ(CaptionWindowName(window), c.name) << c.value;
    EXPECT_EQ(CaptionWindowKey(window), c.key) << c.value;
  }
}

TEST(CaptionVocabularyTest, ParseCasing) {
  struct Case {
    std::string_view text;
    bool ok;
    int value;
  };
  const Case cases[] = {
      {"", true, 0},
      {"asWritten", true, 0},
      {"uppercase", true, 1},
      {"titleCase", true, 2},
      {"lowercase", true, 3},
      {"Uppercase", false, 0},
      {"UPPERCASE", false, 0},
      {"titlecase", false, 0},
      {" uppercase", false, 0},
      {"As Written", false, 0},
      {"1", false, 0},
  };
  for (const Case& c : cases) {
    auto out = static_cast<CaptionCasing>(99);
    EXPECT_EQ(ParseCaptionCasing(c.text, &out), c.ok) << c.text;
    EXPECT_EQ(static_cast<int>(out), c.ok ? c.value : 99) << c.text;
    EXPECT_EQ(ParseCaptionCasing(c.text, nullptr), c.ok) << c.text;
  }
}

TEST(CaptionVocabularyTest, ParseWindow) {
  struct Case {
    std::string_view text;
    bool ok;
    int value;
  };
  const Case cases[] = {
      {"", true, 0},      {"line", true, 0},   {"word", true, 1},  {"run", true, 2},
      {"Line", false, 0}, {"words", false, 0}, {"run ", false, 0}, {"2", false, 0},
  };
  for (const Case& c : cases) {
    auto out = static_cast<CaptionWindow>(99);
    EXPECT_EQ(ParseCaptionWindow(c.text, &out), c.ok) << c.text;
    EXPECT_EQ(static_cast<int>(out), c.ok ? c.value : 99) << c.text;
    EXPECT_EQ(ParseCaptionWindow(c.text, nullptr), c.ok) << c.text;
  }
}

TEST(CaptionVocabularyTest, KeysRoundTrip) {
  for (const auto& entry : CaptionCasingTable()) {
    CaptionCasing out{};
    ASSERT_TRUE(ParseCaptionCasing(CaptionCasingKey(entry.value), &out));
    EXPECT_EQ(out, entry.value);
  }
  for (const auto& entry : CaptionWindowTable()) {
    CaptionWindow out{};
    ASSERT_TRUE(ParseCaptionWindow(CaptionWindowKey(entry.value), &out));
    EXPECT_EQ(out, entry.value);
  }
}

}  // namespace
}  // namespace rhv::project
