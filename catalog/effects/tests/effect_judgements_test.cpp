#include "catalog/effects/effect_judgements.h"

#include <gtest/gtest.h>

#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"

namespace rhv::project {
namespace {

void Set(Effect& effect, std::u16string_view name, double value) {
  EffectParam* param = FindEffectParam(effect.params, name);
  ASSERT_NE(param, nullptr) << std::string(name.begin(), name.end());
  param->value = Curve(value);
}

// Stands in for a family list that a higher library registers.
Effect WithParams(std::uint32_t type, std::vector<EffectParam> params) {
  Effect effect = MakeEffect(ToEffectType(type), 0);
  effect.params = std::move(params);
  return effect;
}

TEST(EffectLookup, RetiredNamesMapOneWayOnly) {
  const Effect blur = MakeEffect(ToEffectType(1), 0);
  EXPECT_EQ(FindEffectParam(blur.params, u"Blurriness")->name, u"Radius");
  Effect old = WithParams(1, {MakePercentParam(u"Blurriness", 3)});
  EXPECT_EQ(FindEffectParam(old.params, u"Radius"), nullptr);
  EXPECT_EQ(EffectParamValueAt(blur, u"No Such", 0), 0);
  EXPECT_EQ(EffectParamValueAt(blur, u"Mix", 0), 100);
}

TEST(EffectLookup, PathsReachNumbersAndGradientValues) {
  Effect border = MakeEffect(ToEffectType(41), 0);
  EXPECT_EQ(FindEffectParamByPath(border, u"Thickness"), &border.params[1].value);
  Gradient& gradient = border.params[6].gradient;
  struct Case {
    std::u16string_view path;
    const Curve* expected;
  };
  const Case cases[] = {
      {u"Color/Angle", &gradient.angle},
      {u"Color/Center X", &gradient.centerX},
      {u"Color/Center Y", &gradient.centerY},
      {u"Color/Scale", &gradient.scale},
      {u"Color/Aspect", &gradient.aspect},
      {u"Color/Color Stop 2/Red", &gradient.colorStops[1].red},
      {u"Color/Color Stop 1/Midpoint", &gradient.colorStops[0].midpoint},
      {u"Color/Opacity Stop 4/Opacity", &gradient.opacityStops[1].alpha},
      {u"Color/Opacity Stop 3/Offset", &gradient.opacityStops[0].offset},
      {u"Color", nullptr},
      {u"Opacity/Angle", nullptr},
      {u"Missing/Angle", nullptr},
      {u"Color/Hue", nullptr},
      {u"Color/Color Stop 9/Red", nullptr},
      {u"Color/Color Stop 3/Red", nullptr},
      {u"Color/Opacity Stop 4/Red", nullptr},
      {u"Color/Color Stop 0/Red", nullptr},
      {u"Color/Color Stop x/Red", nullptr},
      {u"Color/Color Stop 99999999999999999999999/Red", nullptr},
      {u"Color/Color Stop /Red", nullptr},
      {u"Shadow", &border.params[7].value},
      {u"", nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindEffectParamByPath(border, c.path), c.expected)
        << std::string(c.path.begin(), c.path.end());

  Effect slashed = WithParams(41, {MakePercentParam(u"A/B", 1)});
  EXPECT_EQ(FindEffectParamByPath(slashed, u"A/B"), &slashed.params[0].value);
  const Effect& constant = border;
  EXPECT_NE(FindEffectParamByPath(constant, u"Color/Angle"), nullptr);
}

TEST(EffectNeutrality, NewEffectsOfCoreTypes) {
  struct Case {
    std::uint32_t type;
    bool neutral;
  };
  // At defaults: the defaults rule makes these neutral; the others show something.
  const Case cases[] = {{0, true},    {1, true},    {2, true},   {3, true},   {7, true},
                        {18, true},   {4, false},   {5, false},  {6, false},  {8, false},
                        {9, false},   {10, false},  {11, false}, {12, false}, {13, false},
                        {41, false},  {42, true},   {71, true},  {70, false}, {78, false},
                        {123, false}, {124, false}, {172, false}};
  for (const Case& c : cases)
    EXPECT_EQ(IsEffectNeutralAt(MakeEffect(ToEffectType(c.type), 0), 0), c.neutral) << c.type;
}

TEST(EffectNeutrality, Rules) {
  Effect transform = MakeEffect(ToEffectType(0), 0);
  Set(transform, u"Scale", 150);
  EXPECT_FALSE(IsEffectNeutralAt(transform, 0));
  Effect sixth = MakeEffect(ToEffectType(0), 0);
  sixth.params.push_back(MakePercentParam(u"Extra", 0));
  EXPECT_FALSE(IsEffectNeutralAt(sixth, 0));

  Effect key = MakeEffect(ToEffectType(4), 0);
  Set(key, u"Mix", 0);
  EXPECT_TRUE(IsEffectNeutralAt(key, 0));

  Effect border = MakeEffect(ToEffectType(41), 0);
  Set(border, u"Thickness", 0);
  EXPECT_FALSE(IsEffectNeutralAt(border, 0));  // shadow on at 45 percent
  Set(border, u"Shadow Opacity", 0);
  EXPECT_TRUE(IsEffectNeutralAt(border, 0));

  Effect stabilize = MakeEffect(ToEffectType(8), 0);
  Set(stabilize, u"Strength", 0);
  EXPECT_TRUE(IsEffectNeutralAt(stabilize, 0));

  Effect timecode = MakeEffect(ToEffectType(12), 0);
  Set(timecode, u"Opacity", 0);
  EXPECT_TRUE(IsEffectNeutralAt(timecode, 0));

  Effect disabled = MakeEffect(ToEffectType(6), 0);
  disabled.enabled = false;
  EXPECT_TRUE(IsEffectNeutralAt(disabled, 0));

  Effect keyed = MakeEffect(ToEffectType(7), 0);
  keyed.params[1].value.SetKeyValue(0, 0, Interpolation::Linear);
  keyed.params[1].value.SetKeyValue(100, 50, Interpolation::Linear);
  EXPECT_TRUE(IsEffectNeutralAt(keyed, 0));
  EXPECT_FALSE(IsEffectNeutralAt(keyed, 100));

  EXPECT_TRUE(
      IsEffectNeutralAt(WithParams(95, {MakePercentParam(u"Amount", 0), MakeMixParam()}), 0));
  EXPECT_FALSE(IsEffectNeutralAt(WithParams(95, {MakeMixParam()}), 0));
  EXPECT_TRUE(
      IsEffectNeutralAt(WithParams(80, {MakePercentParam(u"Amount", 0), MakeMixParam()}), 0));
  EXPECT_TRUE(IsEffectNeutralAt(WithParams(31, {MakePercentParam(u"Opacity", 0)}), 0));
  EXPECT_TRUE(IsEffectNeutralAt(WithParams(150, {MakePercentParam(u"Opacity", 0)}), 0));
  EXPECT_FALSE(IsEffectNeutralAt(WithParams(150, {}), 0));

  EffectParam source;
  source.name = u"Source Track";
  source.kind = EffectParamKind::Reference;
  EXPECT_TRUE(IsEffectNeutralAt(WithParams(125, {source, MakePercentParam(u"Opacity", 100)}), 0));
  source.reference = 12;
  EXPECT_FALSE(IsEffectNeutralAt(WithParams(125, {source, MakePercentParam(u"Opacity", 100)}), 0));
  EXPECT_TRUE(IsEffectNeutralAt(WithParams(125, {source, MakePercentParam(u"Opacity", 0)}), 0));
}

TEST(EffectTimeVariation, Rules) {
  EXPECT_TRUE(IsEffectTimeVaryingAt(MakeEffect(ToEffectType(13), 0), 0));
  EXPECT_FALSE(IsEffectTimeVaryingAt(MakeEffect(ToEffectType(17), 0), 0));  // Speed 0
  EXPECT_FALSE(IsEffectTimeVaryingAt(MakeEffect(ToEffectType(0), 0), 0));
  EXPECT_TRUE(IsEffectTimeVaryingAt(WithParams(31, {}), 0));
  EXPECT_TRUE(IsEffectTimeVaryingAt(WithParams(125, {}), 0));

  Effect look = MakeEffect(ToEffectType(18), 0);
  EXPECT_FALSE(IsEffectTimeVaryingAt(look, 0));
  Set(look, u"Flicker", 10);
  EXPECT_TRUE(IsEffectTimeVaryingAt(look, 0));
  Set(look, u"Age", 0);
  EXPECT_FALSE(IsEffectTimeVaryingAt(look, 0));
  Set(look, u"Grain Amount", 5);
  EXPECT_TRUE(IsEffectTimeVaryingAt(look, 0));
  Set(look, u"Grain", 0);
  EXPECT_FALSE(IsEffectTimeVaryingAt(look, 0));

  auto heat = [](double amount, double speed) {
    return WithParams(114, {MakePercentParam(u"Amount", amount), MakePercentParam(u"Speed", speed),
                            MakeMixParam()});
  };
  EXPECT_TRUE(IsEffectTimeVaryingAt(heat(100, 30), 0));
  EXPECT_FALSE(IsEffectTimeVaryingAt(heat(0, 30), 0));
  EXPECT_FALSE(IsEffectTimeVaryingAt(heat(100, 0), 0));
  Effect disabled = heat(100, 30);
  disabled.enabled = false;
  EXPECT_FALSE(IsEffectTimeVaryingAt(disabled, 0));
  EXPECT_EQ(EffectRenderCostAt(disabled, 0), 0);
  // Bloom has the flag clear.
  EXPECT_FALSE(IsEffectTimeVaryingAt(
      WithParams(93, {MakePercentParam(u"Amount", 100), MakePercentParam(u"Speed", 30)}), 0));
}

TEST(EffectRenderCost, Table) {
  struct Case {
    std::uint32_t type;
    double cost;
  };
  const Case cases[] = {{0, 0},      {6, 0.008}, {10, 0},    {11, 0},    {12, 0.2},
                        {13, 0.018}, {14, 0.05}, {41, 0},    {78, 0},    {123, 0.242},
                        {70, 0},     {42, 0},    {4, 0.008}, {5, 0.008}, {18, 0}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(EffectRenderCostAt(MakeEffect(ToEffectType(c.type), 0), 0), c.cost) << c.type;

  Effect transform = MakeEffect(ToEffectType(0), 0);
  Set(transform, u"Rotation", 5);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(transform, 0), 0.014);
  Effect blur = MakeEffect(ToEffectType(1), 0);
  Set(blur, u"Radius", 5);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(blur, 0), 0.018);
  Effect sharpen = MakeEffect(ToEffectType(7), 0);
  Set(sharpen, u"Amount", 5);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(sharpen, 0), 0.019);
  Effect key = MakeEffect(ToEffectType(4), 0);
  Set(key, u"Choke", 10);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(key, 0), 0.024);

  Effect shutter = MakeEffect(ToEffectType(9), 0);
  const double expected[] = {0.008, 5.508, 16.508, 38.508, 77.008, 82.508};
  for (int i = 0; i < 6; ++i) {
    Set(shutter, u"Shutter", i);
    EXPECT_DOUBLE_EQ(EffectRenderCostAt(shutter, 0), expected[i]) << i;
  }
  Set(shutter, u"Shutter", 9);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(shutter, 0), 82.508);

  Effect look = MakeEffect(ToEffectType(18), 0);
  Set(look, u"Exposure", 1);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(look, 0), 0.121);
  Set(look, u"Clarity", -10);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(look, 0), 0.226);

  Effect tv = MakeEffect(ToEffectType(124), 0);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(tv, 0), 0.038 + 0.008 + 0.02);
  Set(tv, u"Chroma Bleed", 0);
  Set(tv, u"Ghosting", 0);
  Set(tv, u"Bloom", 0);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(tv, 0), 0.008);
  Set(tv, u"Signal", 90);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(tv, 0), 0.038);

  EXPECT_DOUBLE_EQ(EffectRenderCostAt(WithParams(39, {}), 0), 0.02);
  EXPECT_DOUBLE_EQ(
      EffectRenderCostAt(WithParams(39, {MakeUnitParam(u"Particles", 440, 0, 1000, 1, u"", false)}),
                         0),
      0.04);
  const std::vector<EffectParam> visible{MakePercentParam(u"Amount", 50), MakeMixParam(),
                                         MakePercentParam(u"Opacity", 50)};
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(WithParams(93, visible), 0), 0.111);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(WithParams(94, visible), 0), 0.008);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(WithParams(81, visible), 0), 0.486);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(WithParams(35, visible), 0), 0.07);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(WithParams(85, visible), 0), 0.018);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(WithParams(77, visible), 0), 0.06);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(WithParams(140, visible), 0), 0.025);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(WithParams(25, visible), 0), 0.017);
  EXPECT_DOUBLE_EQ(EffectRenderCostAt(WithParams(40, visible), 0), 0.2);
}

}  // namespace
}  // namespace rhv::project
