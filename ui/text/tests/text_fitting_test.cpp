#include "ui/text/text_fitting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

float Width(std::u16string_view s) {
  return MeasureTextCached(s, 13, false, 1e6f, kTextInterface, false, false).width;
}

TEST(FontRoleTest, NamesGetStableRolesUpToTheLimit) {
  EXPECT_EQ(RegisterFontFamily(u""), kTextInterface);
  const TextKind first = RegisterFontFamily(u"Role Family A");
  EXPECT_GE(first, 2);
  EXPECT_EQ(RegisterFontFamily(u"Role Family A"), first);
  EXPECT_EQ(FontFamilyForRole(first), u"Role Family A");
  EXPECT_TRUE(IsCustomFontRole(first));
  EXPECT_FALSE(IsCustomFontRole(kTextMono));
  EXPECT_EQ(FontFamilyForRole(kTextMono), u"Cascadia Mono");
  EXPECT_EQ(FontFamilyForRole(9999), u"Urbanist");
  for (int i = 0; i < 600; ++i)
    RegisterFontFamily(u"Many " + std::u16string(1, char16_t(0x100 + i)));
  EXPECT_EQ(RegisterFontFamily(u"One too many"), kTextInterface);
  EXPECT_EQ(RegisterFontFamily(u"Role Family A"), first);
}

class ElisionTest : public ::testing::Test {
 protected:
  void TearDown() override { ApplyStyle(DefaultThemeStyle()); }
  TextEngine engine;
  ElisionCache cache{engine};
};

TEST_F(ElisionTest, CutsAtTheEndAndDropsTrailingSpaces) {
  std::u16string out;
  EXPECT_FALSE(cache.ElideText(u"Clip", Width(u"Clip") + 1, 13, false, 0, false, out));
  EXPECT_FALSE(cache.ElideText(u"", 100, 13, false, 0, false, out));
  EXPECT_FALSE(cache.ElideText(u"Clip", 0, 13, false, 0, false, out));
  EXPECT_FALSE(cache.ElideText(u"two\nlines that are far too long", 5, 13, false, 0, false, out));

  ASSERT_TRUE(cache.ElideText(u"Clip", 2, 13, false, 0, false, out));
  EXPECT_EQ(out, u"\u2026");  // not even the ellipsis fits: the ellipsis alone

  const std::u16string text = u"Interview take";
  const float cut = Width(u"Interview ") + Width(u"\u2026") + 0.2f;
  ASSERT_TRUE(cache.ElideText(text, cut, 13, false, 0, false, out));
  EXPECT_EQ(out, u"Interview\u2026");
  EXPECT_LE(Width(out), cut + 0.5f);
}

TEST_F(ElisionTest, RemembersTextsPerThemeAndForgetsTheOldestFirst) {
  std::u16string out;
  cache.ElideText(u"Audio track", 10, 13, false, 0, false, out);
  cache.ElideText(u"Audio track", 12, 13, false, 0, false, out);
  EXPECT_EQ(cache.Size(), 1u);
  EXPECT_EQ(cache.Hits(), 1u);
  ApplyStyle(DefaultThemeStyle());  // a new style revision: measured again
  cache.ElideText(u"Audio track", 12, 13, false, 0, false, out);
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_EQ(cache.Hits(), 1u);
  for (int i = 0; i < 2100; ++i) {
    cache.ElideText(u"t" + std::u16string(1, char16_t(0x4000 + i)), 10, 13, false, 0, false, out);
  }
  EXPECT_EQ(cache.Size(), 2048u);
}

TEST(NumericTextTest, DigitsAreDrawnOneByOneAndCentred) {
  RecordingRenderer r;
  // The recording renderer measures half the size per unit: 7 units of 6 at size 12.
  DrawNumericText(r, u"01:02:3", {0, 0, 100, 20}, {1, 1, 1, 1}, 12, false, 1, 0, false);
  const auto calls = r.TakeCalls();
  ASSERT_EQ(calls.size(), 9u);
  EXPECT_EQ(calls.front(), "PushClip 0 0 100 20");
  EXPECT_EQ(calls[1].rfind("DrawText \"0\" 29 0 7 20 ", 0), 0u) << calls[1];
  EXPECT_EQ(calls[7].rfind("DrawText \"3\" 65 0 7 20 ", 0), 0u) << calls[7];
  EXPECT_EQ(calls.back(), "PopClip");

  DrawNumericText(r, u"1e5", {0, 0, 100, 20}, {1, 1, 1, 1}, 12, false, 2, 0, false);
  EXPECT_EQ(r.TakeCalls().size(), 1u);  // a letter: one ordinary text
  DrawNumericText(r, u"12", {0, 0, 0, 20}, {1, 1, 1, 1}, 12, false, 2, 0, false);
  EXPECT_TRUE(r.TakeCalls().empty());
}

TEST(FitTextTest, LinesBreakAtSpacesHyphensAndBetweenCharacters) {
  const float word = Width(u"alpha");
  struct Case {
    const char* name;
    std::u16string text;
    float width;
    std::vector<std::u16string> lines;
  };
  const std::vector<Case> cases = {
      {"empty", u"", 100, {u""}},
      {"no width keeps everything", u"a\nb", 0, {u"a\nb"}},
      {"trailing line feed", u"alpha\n", 1000, {u"alpha"}},
      {"empty line between", u"alpha\n\nbeta", 1000, {u"alpha", u"", u"beta"}},
      {"spaces collapse", u"  alpha    beta", 1000, {u"alpha beta"}},
      {"wrap drops leading spaces", u"alpha   beta", word + 1, {u"alpha", u"beta"}},
      {"hyphen stays on the first line", u"alpha-beta", Width(u"alpha-") + 1, {u"alpha-", u"beta"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitTextToWidth(c.text, c.width, 13, false, 0, false), c.lines) << c.name;
  }
  // A long word is broken between characters; every line fits, the last continues.
  const float narrow = Width(u"abc") + 0.5f;
  const auto lines = FitTextToWidth(u"abcdefghij k", narrow, 13, false, 0, false);
  ASSERT_GE(lines.size(), 3u);
  std::u16string joined;
  for (const auto& l : lines) {
    EXPECT_LE(Width(l), narrow) << std::string(l.begin(), l.end());
    joined += l;
  }
  EXPECT_EQ(joined.substr(0, 10), u"abcdefghij");
}

}  // namespace
}  // namespace crl::ui
