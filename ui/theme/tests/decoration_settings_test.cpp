#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

class DecorationSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetDecorationLevel(1);
    SetDecorationPointer(0, 0, false);
    SuspendDecorationPointer(false);
    SetHighContrastEnabled(false);
    ApplyStyle(DefaultThemeStyle());
  }
};

TEST_F(DecorationSettingsTest, LevelsParseNameAndYieldToHighContrast) {
  struct Case {
    const char* text;
    uint8_t level;
  };
  for (const Case& c : std::vector<Case>{
           {nullptr, 1}, {"full", 0}, {"off", 2}, {"Full", 1}, {"subtle", 1}, {"", 1}}) {
    EXPECT_EQ(ParseDecorationLevel(c.text), c.level) << (c.text ? c.text : "(absent)");
  }
  EXPECT_STREQ(DecorationLevelName(0), "full");
  EXPECT_STREQ(DecorationLevelName(7), "subtle");
  SetDecorationLevel(0);
  EXPECT_EQ(EffectiveDecorationLevel(), 0);
  SetHighContrastEnabled(true);
  EXPECT_EQ(EffectiveDecorationLevel(), 2);
  EXPECT_EQ(DecorationLighting(0, 0, 10, 10, true).intensity, 0.0f);
  std::vector<std::u16string> labels;
  for (float s : kScaleChoices)
    labels.push_back(FormatScaleLabel(s));
  EXPECT_EQ(labels, (std::vector<std::u16string>{u"75%", u"85%", u"100%", u"115%", u"130%", u"150%",
                                                 u"175%", u"200%"}));
}

TEST_F(DecorationSettingsTest, LightLeansTowardANearbyPointer) {
  SetDecorationLevel(0);
  DecorationLight still = DecorationLighting(0, 0, 100, 50, true);
  EXPECT_EQ(still.intensity, 1.0f);
  EXPECT_FLOAT_EQ(still.directionX, -0.5f);
  EXPECT_FLOAT_EQ(still.highlightPosition, 0.38f);
  EXPECT_EQ(DecorationLighting(0, 0, 100, 50, false).intensity, 0.0f);

  SetDecorationPointer(100, 50, true);  // the lower right corner: pulled at most 25 degrees
  const DecorationLight leaning = DecorationLighting(0, 0, 100, 50, true);
  const double base = std::atan2(-0.866, -0.5);
  const double angle = std::atan2(leaning.directionY, leaning.directionX);
  EXPECT_NEAR(std::fabs(angle - base), 0.43633232, 1e-4);
  EXPECT_FLOAT_EQ(leaning.highlightPosition, 0.98f);

  SetDecorationPointer(200, 25, true);  // 100 units away: no influence
  EXPECT_FLOAT_EQ(DecorationLighting(0, 0, 100, 50, true).directionX, -0.5f);
  SetDecorationPointer(100, 50, true);
  SuspendDecorationPointer(true);
  EXPECT_FLOAT_EQ(DecorationLighting(0, 0, 100, 50, true).highlightPosition, 0.38f);

  SetDecorationLevel(1);
  EXPECT_FLOAT_EQ(DecorationLighting(0, 0, 100, 50, true).intensity, 0.35f);
}

TEST_F(DecorationSettingsTest, MaterialsFollowKindStyleAndStrength) {
  SetDecorationLevel(0);
  EXPECT_EQ(DecorationMaterialFor(0).rimHighlight, 0.0f);
  DecorationMaterial m = DecorationMaterialFor(4);
  EXPECT_FLOAT_EQ(m.shadowOpacity, 0.38f);
  EXPECT_FLOAT_EQ(m.shadowRadius, 28);
  EXPECT_FLOAT_EQ(m.sheenPosition, 0.5f);

  Style dark = DefaultThemeStyle();
  dark.materialStyle = 4;
  dark.decorationStrength = 0.5f;
  ApplyStyle(dark);
  m = DecorationMaterialFor(3);
  EXPECT_FLOAT_EQ(m.sheenPosition, 0.62f);
  EXPECT_FLOAT_EQ(m.highlight, 0.045f * 1.15f * 0.5f);
  EXPECT_FLOAT_EQ(m.grain, 0.01f * 0.5f);
  EXPECT_FLOAT_EQ(m.shadowRadius, 12);  // radii are not scaled by strength

  Style flat = DefaultThemeStyle();
  flat.materialStyle = 3;
  ApplyStyle(flat);
  m = DecorationMaterialFor(2);
  EXPECT_EQ(m.highlight, 0.0f);
  EXPECT_FLOAT_EQ(m.rimShade, 0.1f * 0.35f);

  SetDecorationLevel(2);
  EXPECT_EQ(DecorationMaterialFor(4).shadowOpacity, 0.0f);
}

}  // namespace
}  // namespace crl::ui
