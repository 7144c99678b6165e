#include "ui/theme/style.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

class StyleTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetUiScale(1);
    ApplyStyle(DefaultThemeStyle());
    SetAnimationsEnabled(true);
  }
};

TEST_F(StyleTest, TokensNameFieldsByTheirPositionInTheRecord) {
  EXPECT_EQ(style_token::background, 0);
  EXPECT_EQ(style_token::surface, 1);
  EXPECT_EQ(style_token::chromeSurface, 3);
  const Style& s = CurrentStyle();
  EXPECT_EQ(ResolveColorToken(style_token::accent, {}), s.accent);
  EXPECT_EQ(ResolveSizeToken(style_token::spaceM, 3), 8);
  // A token of another kind, -1, or one past the record leaves the own value.
  const Color own{0.1f, 0.2f, 0.3f, 0.4f};
  for (int32_t token : {-1, static_cast<int32_t>(style_token::fontSize),
                        static_cast<int32_t>(style_token::kCount), 100000}) {
    EXPECT_EQ(ResolveColorToken(token, own), own) << token;
  }
  for (int32_t token : {-1, static_cast<int32_t>(style_token::accent),
                        static_cast<int32_t>(style_token::textRendering)}) {
    EXPECT_EQ(ResolveSizeToken(token, 7.5f), 7.5f) << token;
  }
}

TEST_F(StyleTest, DefaultsAreTheDefaultThemeAndFromNothingDiffersOnlyInDockAndGlass) {
  const Style d = DefaultThemeStyle();
  EXPECT_EQ(d.background, ColorHex(0x0E1013, 1));
  EXPECT_EQ(d.modalScrim, ColorHex(0x000000, 0.68f));
  EXPECT_EQ(d.uiFontFamily, u"Urbanist");
  EXPECT_EQ(d.name, "default");
  EXPECT_FLOAT_EQ(d.opacityDisabled, 0.72f);
  EXPECT_FLOAT_EQ(d.splitBarThickness, 12);
  Style n = StyleFromNothing();
  EXPECT_FLOAT_EQ(n.splitBarThickness, 5);
  EXPECT_FLOAT_EQ(n.dockGutterWidth, 0);
  EXPECT_FLOAT_EQ(n.glassBlur, 0);
  EXPECT_TRUE(n.name.empty());
  n.splitBarThickness = d.splitBarThickness;
  n.dockGutterWidth = d.dockGutterWidth;
  n.dockPanelRadius = d.dockPanelRadius;
  n.name = d.name;
  n.wallpaperAllowed = d.wallpaperAllowed;
  n.glassTint = d.glassTint;
  n.glassBlur = d.glassBlur;
  n.glassFrost = d.glassFrost;
  EXPECT_EQ(n, d);
}

TEST_F(StyleTest, UiScaleRewritesOnlyScaledFieldsAndNotifiesNobody) {
  int calls = 0;
  const int32_t id = AddThemeListener([&] { ++calls; });
  const uint64_t revision = StyleRevision();
  SetUiScale(1.15f);
  const Style& s = CurrentStyle();
  EXPECT_FLOAT_EQ(s.fontSize, 13 * 1.15f);
  EXPECT_FLOAT_EQ(s.borderWidth, 1.15f);
  EXPECT_FLOAT_EQ(s.insertLineWidth, 3 * 1.15f);
  EXPECT_FLOAT_EQ(s.toolButtonSize, 30 * 1.15f);
  EXPECT_FLOAT_EQ(s.opacityDisabled, 0.72f);
  EXPECT_FLOAT_EQ(s.motionNormal, 160);
  EXPECT_FLOAT_EQ(s.settingsLabelFraction, 0.46f);
  EXPECT_FLOAT_EQ(BaseStyle().fontSize, 13);
  EXPECT_EQ(StyleRevision(), revision);
  EXPECT_EQ(calls, 0);
  RemoveThemeListener(id);
}

TEST_F(StyleTest, UiScaleIsClampedNeverRefused) {
  struct Case {
    float requested;
    float stored;
  };
  for (const Case& c : {Case{0.5f, 0.75f}, Case{3, 2}, Case{1.3f, 1.3f},
                        Case{std::numeric_limits<float>::quiet_NaN(), 2}}) {
    SetUiScale(c.requested);
    EXPECT_FLOAT_EQ(UiScale(), c.stored) << c.requested;
  }
}

TEST_F(StyleTest, ScaleLabelsAreWholePercentages) {
  const std::vector<std::pair<float, std::u16string>> cases = {
      {0.75f, u"75%"}, {0.85f, u"85%"}, {1, u"100%"},     {1.15f, u"115%"},
      {1.3f, u"130%"}, {1.5f, u"150%"}, {1.75f, u"175%"}, {2, u"200%"}};
  for (const auto& [scale, label] : cases)
    EXPECT_EQ(FormatScaleLabel(scale), label);
}

TEST_F(StyleTest, ApplyStyleKeepsTheBaseExactAndScalesTheLiveRecord) {
  SetUiScale(1.5f);
  Style custom = DefaultThemeStyle();
  custom.accent = ColorHex(0x123456, 1);
  custom.fontSize = 10;
  const uint64_t before = StyleRevision();
  ApplyStyle(custom);
  EXPECT_EQ(BaseStyle(), custom);
  EXPECT_FLOAT_EQ(CurrentStyle().fontSize, 15);
  EXPECT_EQ(CurrentStyle().accent, custom.accent);
  EXPECT_EQ(StyleRevision(), before + 1);
}

TEST_F(StyleTest, ListenersChangedDuringANotificationDoNotDisturbIt) {
  std::vector<int> order;
  int32_t second = 0;
  int32_t added = 0;
  const int32_t first = AddThemeListener([&] {
    order.push_back(1);
    RemoveThemeListener(second);  // already copied: still called this time
    if (added == 0) added = AddThemeListener([&] { order.push_back(3); });
  });
  second = AddThemeListener([&] { order.push_back(2); });
  EXPECT_EQ(AddThemeListener({}), 0);
  ApplyStyle(DefaultThemeStyle());
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  order.clear();
  ApplyStyle(DefaultThemeStyle());
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  EXPECT_GT(second, first);
  EXPECT_GT(added, second);
  RemoveThemeListener(0);  // does nothing
  RemoveThemeListener(first);
  RemoveThemeListener(added);
}

TEST_F(StyleTest, PlayingTitleSwingsBetweenDeepAndBrightOnlyWithMotion) {
  const Style& s = CurrentStyle();
  SetAnimationsEnabled(false);
  const Color fixed = PlayingTitleColor(s, 0.7);
  EXPECT_FLOAT_EQ(fixed.r,
                  s.playingTitleDeep.r + (s.playingTitleBright.r - s.playingTitleDeep.r) * 0.28f);
  EXPECT_EQ(PlayingTitleColor(s, 3.1), fixed);
  SetAnimationsEnabled(true);
  // sin(0) gives k = 0.39; a quarter period (0.7 s) gives the top of the swing, 0.60.
  const Color start = PlayingTitleColor(s, 0);
  const Color top = PlayingTitleColor(s, 0.7);
  const float span = s.playingTitleBright.r - s.playingTitleDeep.r;
  EXPECT_NEAR(start.r, s.playingTitleDeep.r + span * 0.39f, 1e-5);
  EXPECT_NEAR(top.r, s.playingTitleDeep.r + span * 0.60f, 1e-5);
}

TEST_F(StyleTest, CanonicalThemeIdFillsOnlyTheEmptyId) {
  EXPECT_EQ(CanonicalThemeId(""), "default");
  EXPECT_EQ(CanonicalThemeId("nope"), "nope");
}

}  // namespace
}  // namespace crl::ui
