#include "catalog/effects/effect_param_builders.h"

#include <gtest/gtest.h>

#include <string>

#include "project/animation/blend_mode.h"

namespace rhv::project {
namespace {

TEST(EffectParamBuilders, NumberStartsAtItsDefault) {
  const EffectParam p = MakeNumberParam(u"Scale", 100, 0, 1000, 0.4, true, false);
  EXPECT_EQ(p.name, u"Scale");
  EXPECT_EQ(p.kind, EffectParamKind::Number);
  EXPECT_EQ(p.value.constant, 100);
  EXPECT_TRUE(p.value.keys.empty());
  EXPECT_EQ(p.defaultValue, 100);
  EXPECT_EQ(p.minimum, 0);
  EXPECT_EQ(p.maximum, 1000);
  EXPECT_EQ(p.step, 0.4);
  EXPECT_TRUE(p.percent);
  EXPECT_FALSE(p.degrees);
  EXPECT_FALSE(p.toggle);
}

TEST(EffectParamBuilders, UnitHueToggleAndMix) {
  const EffectParam unit = MakeUnitParam(u"Cutoff", 80, 20, 20000, 0.004, u"Hz", true);
  EXPECT_EQ(unit.unit, u"Hz");
  EXPECT_FALSE(unit.percent);
  EXPECT_FALSE(unit.degrees);
  EXPECT_TRUE(unit.logarithmic);
  EXPECT_FALSE(MakeUnitParam(u"Gain", 0, -60, 12, 0.15, u"dB", false).logarithmic);

  const EffectParam hue = MakeHueParam(u"Hue", 120);
  EXPECT_EQ(hue.minimum, 0);
  EXPECT_EQ(hue.maximum, 360);
  EXPECT_EQ(hue.step, 0.5);
  EXPECT_TRUE(hue.degrees);
  EXPECT_TRUE(hue.hue);
  EXPECT_FALSE(hue.percent);
  EXPECT_EQ(hue.value.constant, 120);

  for (bool on : {false, true}) {
    const EffectParam toggle = MakeToggleParam(u"Shadow", on);
    EXPECT_TRUE(toggle.toggle);
    EXPECT_EQ(toggle.minimum, 0);
    EXPECT_EQ(toggle.maximum, 1);
    EXPECT_EQ(toggle.defaultValue, on ? 1 : 0);
    EXPECT_EQ(toggle.value.constant, on ? 1 : 0);
    EXPECT_EQ(toggle.step, 0.01);
  }

  const EffectParam mix = MakeMixParam();
  EXPECT_EQ(mix.name, u"Mix");
  EXPECT_EQ(mix.defaultValue, 100);
  EXPECT_EQ(mix.maximum, 100);
  EXPECT_EQ(mix.step, 0.4);
  EXPECT_TRUE(mix.percent);
}

TEST(EffectParamBuilders, ChoiceRangeFollowsItsNames) {
  const EffectParam choice = MakeChoiceParam(u"Blend Mode", BlendModeChoices(), 3);
  EXPECT_EQ(choice.kind, EffectParamKind::Choice);
  EXPECT_EQ(choice.options.size(), 14u);
  EXPECT_EQ(choice.maximum, 13);
  EXPECT_EQ(choice.step, 1);
  EXPECT_EQ(choice.value.constant, 3);

  const EffectParam empty = MakeChoiceParam(u"Nothing", {}, 0);
  EXPECT_EQ(empty.maximum, 0);
  EXPECT_TRUE(empty.options.empty());
}

TEST(EffectParamBuilders, BlendModeNamesMatchTheBlendModes) {
  const auto names = BlendModeChoices();
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kBlendModeCount));
  for (std::int32_t i = 0; i < kBlendModeCount; ++i)
    EXPECT_EQ(names[i], BlendModeDisplayName(static_cast<BlendMode>(i))) << i;
  EXPECT_EQ(RampSourceChoices().size(), 3u);
  EXPECT_EQ(EasingChoices().size(), 6u);
  EXPECT_EQ(EasingChoices()[5], u"Overshoot");
}

TEST(EffectParamBuilders, BlendOpacityAndRampAppendInOrder) {
  std::vector<EffectParam> params;
  AddBlendAndOpacityParams(params, 9, 40);
  AddRampParams(params, 2, MakeBlackToWhiteGradient());
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(params[0].name, u"Blend Mode");
  EXPECT_EQ(params[0].value.constant, 9);
  EXPECT_EQ(params[1].name, u"Opacity");
  EXPECT_EQ(params[1].defaultValue, 40);
  EXPECT_EQ(params[1].step, 0.4);
  EXPECT_TRUE(params[1].percent);
  EXPECT_EQ(params[2].name, u"Ramp Source");
  EXPECT_EQ(params[2].maximum, 2);
  EXPECT_EQ(params[3].name, u"Gradient");
  EXPECT_EQ(params[3].kind, EffectParamKind::Gradient);
  EXPECT_EQ(params[3].value.constant, 0);
}

TEST(EffectParamBuilders, DefaultGradientsHaveTheirStops) {
  struct Case {
    DefaultGradient which;
    double startRed, endRed, endGreen, endOpacity;
  };
  const Case cases[] = {
      {DefaultGradient::SolidBlack, 0, 0, 0, 100},   {DefaultGradient::SolidWhite, 1, 1, 1, 100},
      {DefaultGradient::BlackToWhite, 0, 1, 1, 100}, {DefaultGradient::FadeOrange, 1, 1, 0.45, 0},
      {DefaultGradient::FadeBlack, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Gradient g = MakeDefaultGradient(c.which);
    ASSERT_EQ(g.colorStops.size(), 2u);
    ASSERT_EQ(g.opacityStops.size(), 2u);
    EXPECT_EQ(g.StopIds(), (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(g.colorStops[0].offset.constant, 0);
    EXPECT_EQ(g.colorStops[1].offset.constant, 100);
    EXPECT_EQ(g.colorStops[0].red.constant, c.startRed);
    EXPECT_EQ(g.colorStops[1].red.constant, c.endRed);
    EXPECT_EQ(g.colorStops[1].green.constant, c.endGreen);
    EXPECT_EQ(g.colorStops[1].midpoint.constant, 50);
    EXPECT_EQ(g.opacityStops[0].alpha.constant, 100);
    EXPECT_EQ(g.opacityStops[1].offset.constant, 100);
    EXPECT_EQ(g.opacityStops[1].alpha.constant, c.endOpacity);
  }
  EXPECT_TRUE(MakeDefaultGradient(DefaultGradient::None).colorStops.empty());
}

constexpr std::u16string_view kShapes[] = {u"Circle", u"Polygon", u"Heart"};

TEST(EffectParamBuilders, SpecsCarryGatingMasksAndFlagsIntoTheRecord) {
  struct Case {
    EffectParamSpec spec;
    std::uint64_t mask;
    bool gating, logarithmic, hue, percent, angle;
  };
  const Case cases[] = {
      {ChoiceSpec(u"Shape", kShapes, 0, kParamGating), 0, true, false, false, false, false},
      {ChoiceSpec(u"Shape", kShapes, 0), 0, false, false, false, false, false},
      {NumberSpec(u"Sides", 6, 3, 12, 0.05, 0, {}, 2), 2, false, false, false, false, false},
      {PercentSpec(u"Width", 35, 3), 3, false, false, false, true, false},
      {NumberSpec(u"Cutoff", 80, 20, 20000, 0.004, kParamLogarithmic, u"Hz"), 0, false, true, false,
       false, false},
      {NumberSpec(u"Range", 1, 1, 100, 0.1, kParamLogarithmic), 0, false, true, false, false,
       false},
      {NumberSpec(u"Angle", 0, 0, 360, 0.5, kParamAngle, {}, 12), 12, false, false, false, false,
       true},
      {HueSpec(u"Tint", 205), 0, false, false, true, false, true},
      {GradientSpec(u"Fill Color", DefaultGradient::SolidBlack, 2), 2, false, false, false, false,
       false},
      {NumberSpec(u"Shadow Hue", 225, 0, 360, 0.4, kParamHue), 0, false, false, true, false, false},
      {MixSpec(), 0, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    const EffectParam p = BuildEffectParam(c.spec);
    EXPECT_EQ(p.name, c.spec.name);
    EXPECT_EQ(p.appliesToChoiceMask, c.mask) << std::string(p.name.begin(), p.name.end());
    EXPECT_EQ(p.gating, c.gating);
    EXPECT_EQ(p.logarithmic, c.logarithmic);
    EXPECT_EQ(p.hue, c.hue);
    EXPECT_EQ(p.percent, c.percent);
    EXPECT_EQ(p.degrees, c.angle);
  }
}

}  // namespace
}  // namespace rhv::project
