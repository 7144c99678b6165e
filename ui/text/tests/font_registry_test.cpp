#include "ui/text/font_registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "ui/text/embedded_fonts.h"

namespace crl::ui {
namespace {

TEST(FontRegistryTest, AliasesMatchWholeNamesIgnoringCase) {
  const std::vector<std::pair<std::u16string, std::u16string>> cases = {
      {u"Urbanist", u"Urbanist"},           {u"satoshi", u"Urbanist"},
      {u"PXPLUS IBM VGA 8X16", u"unscii"},  {u"Perfect DOS VGA 437 Win", u"unscii"},
      {u"Satoshi Bold", u"Satoshi Bold"},   {u"", u""},
      {u"Cascadia Mono", u"Cascadia Mono"},
  };
  for (const auto& [requested, resolved] : cases) {
    EXPECT_EQ(ResolveFontFamilyAlias(requested), resolved);
  }
}

TEST(FontRegistryTest, CarriedFamiliesAreBuiltFromTheProgramsOwnBytes) {
  ASSERT_NE(UiFontConfig(), nullptr);
  EXPECT_EQ(BuiltInFontFamilies(),
            (std::vector<std::u16string>{u"Silkscreen", u"unscii", u"Urbanist"}));
  EXPECT_TRUE(IsBuiltInFontFamily(u"UNSCII"));
  EXPECT_TRUE(IsBuiltInFontFamily(u"Satoshi"));
  EXPECT_FALSE(IsBuiltInFontFamily(u""));
  EXPECT_FALSE(IsFontFamilyAvailable(u""));
  EXPECT_TRUE(IsFontFamilyAvailable(u"UNSCII"));
}

TEST(FontRegistryTest, CoverageSkipsControlsAndReportsWholeCodePoints) {
  uint32_t missing = 1;
  EXPECT_TRUE(UiFontCoversText(u"Urbanist", u"Hello,\tworld\r\n", missing));
  EXPECT_EQ(missing, 0u);
  EXPECT_TRUE(UiFontCoversText(u"Urbanist", u"", missing));
  // A supplementary-plane character comes back as one code point, not a surrogate.
  EXPECT_FALSE(UiFontCoversText(u"Urbanist", u"ab\U0001F600", missing));
  EXPECT_EQ(missing, 0x1F600u);
  EXPECT_FALSE(UiFontCoversText(u"Urbanist", u"\u4E2D", missing));
  EXPECT_EQ(missing, 0x4E2Du);
  EXPECT_FALSE(UiFontCoversText(u"No Such Family", u"a", missing));
  EXPECT_EQ(missing, 0u);
  EXPECT_FALSE(UiFontCoversText(u"", u"a", missing));
}

TEST(FontRegistryTest, FamilyListsSortIgnoringCaseAndKeepCaseVariants) {
  std::vector<std::u16string> list = {u"beta", u"Alpha", u"alpha", u"Alphabet", u"beta", u"Alpha"};
  SortFamilyList(list);
  EXPECT_EQ(list, (std::vector<std::u16string>{u"Alpha", u"alpha", u"Alphabet", u"beta"}));
}

TEST(FontRegistryTest, PathListsAreNormalisedDeduplicatedAndCapped) {
  std::vector<std::filesystem::path> many;
  for (int i = 0; i < 70; ++i)
    many.push_back("/fonts/f" + std::to_string(i) + ".ttf");
  const auto kept = NormaliseFontPaths(many);
  ASSERT_EQ(kept.size(), 64u);
  EXPECT_EQ(kept.back(), "/fonts/f63.ttf");

  const auto normal = NormaliseFontPaths({"", "/a//b/./c.ttf", "/a/b/x/../c.ttf", "/A/b/c.ttf"});
  // Letter case names another file here.
  EXPECT_EQ(normal, (std::vector<std::filesystem::path>{"/a/b/c.ttf", "/A/b/c.ttf"}));
}

TEST(FontRegistryTest, RegisteredFontsRebuildOnlyOnChangeAndStayOutOfAvailability) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("rhv-font-registry-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const EmbeddedFont& silkscreen = EmbeddedFonts()[2];
  {
    std::ofstream out(dir / "project_font.ttf", std::ios::binary);
    out.write(reinterpret_cast<const char*>(silkscreen.data),
              static_cast<std::streamsize>(silkscreen.size));
    std::ofstream junk(dir / "not_a_font.ttf");
    junk << "hello";
  }
  const uint64_t before = FontRegistryGeneration();
  SetProjectFontFiles({dir / "project_font.ttf", dir / "not_a_font.ttf", dir / "missing.ttf"});
  EXPECT_EQ(FontRegistryGeneration(), before + 1);
  EXPECT_TRUE(IsRegisteredFontFamily(u"silkscreen"));
  EXPECT_FALSE(IsRegisteredFontFamily(u"Urbanist"));
  EXPECT_NE(RegisteredFontConfig(), nullptr);

  // The same list written differently: nothing rebuilds.
  SetProjectFontFiles({dir / "." / "project_font.ttf", dir / "not_a_font.ttf", dir / "missing.ttf",
                       dir / "project_font.ttf"});
  EXPECT_EQ(FontRegistryGeneration(), before + 1);

  SetProjectFontFiles({});
  EXPECT_EQ(FontRegistryGeneration(), before + 2);
  EXPECT_EQ(RegisteredFontConfig(), nullptr);
  EXPECT_FALSE(IsRegisteredFontFamily(u"Silkscreen"));
  std::filesystem::remove_all(dir);
}

TEST(FontRegistryTest, SystemFamiliesAreEnumeratedAgainOnlyAfterAChange) {
  const auto first = SystemFontFamilies();
  EXPECT_EQ(SystemFontFamilies(), first);
  const uint64_t generation = SystemFontGeneration();
  NotifySystemFontsChanged();
  EXPECT_EQ(SystemFontGeneration(), generation + 1);
  EXPECT_EQ(SystemFontFamilies(), first);  // the same machine answers the same
}

}  // namespace
}  // namespace crl::ui
