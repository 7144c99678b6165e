#include "catalog/effect_families/texture_effects.h"

#include <gtest/gtest.h>

#include <set>

#include "catalog/effects/effect_types.h"
#include "catalog/testing/param_checks.h"

namespace rhv::project {
namespace {

using testing::ParamIsShown;
using testing::ExpectWellFormed;
using testing::Names;
using testing::Param;

TEST(TextureEffects, TableHasOneRowPerTypeInIndexOrder) {
  const auto table = TextureTable();
  ASSERT_EQ(table.size(), static_cast<std::size_t>(kTextureCount));
  std::set<std::u16string_view> names;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const TextureRow& row = table[i];
    EXPECT_EQ(TextureEffectIndex(row.type), static_cast<int>(i));
    EXPECT_EQ(row.name, EffectTypeName(row.type));
    EXPECT_TRUE(names.insert(row.name).second);
    EXPECT_EQ(FindTextureRow(row.type), &row);
    EXPECT_EQ(FindTextureRowByName(row.name), &row);
    EXPECT_GE(row.blendMode, 0);
    EXPECT_LT(row.blendMode, static_cast<int>(BlendModeChoices().size()));
    EXPECT_GE(row.opacity, 0);
    EXPECT_LE(row.opacity, 100);
    EXPECT_GE(row.rampSource, 0);
    EXPECT_LT(row.rampSource, static_cast<int>(RampSourceChoices().size()));
    EXPECT_NE(row.gradient, DefaultGradient::None);
  }
  EXPECT_EQ(FindTextureRow(ToEffectType(39)), nullptr);
  EXPECT_EQ(FindTextureRow(ToEffectType(83)), nullptr);
  EXPECT_EQ(FindTextureRowByName(u"Gradient"), nullptr);
  EXPECT_TRUE(TextureEffectParams(ToEffectType(30)).empty());
  EXPECT_TRUE(TextureEffectParams(ToEffectType(86)).empty());
}

TEST(TextureEffects, EveryListOpensWithBlendAndClosesWithRamp) {
  for (const TextureRow& row : TextureTable()) {
    const std::vector<EffectParam> params = TextureEffectParams(row.type);
    ExpectWellFormed(params, testing::Utf8(row.name));
    ASSERT_EQ(params.size(), row.ownParams.size() + 4);
    EXPECT_EQ(params[0].name, u"Blend Mode");
    EXPECT_EQ(params[0].defaultValue, row.blendMode);
    EXPECT_EQ(params[0].options.size(), 14u);
    EXPECT_EQ(params[1].name, u"Opacity");
    EXPECT_EQ(params[1].defaultValue, row.opacity);
    const EffectParam& ramp = params[params.size() - 2];
    EXPECT_EQ(ramp.name, u"Ramp Source");
    EXPECT_EQ(ramp.options.size(), 3u);
    EXPECT_EQ(ramp.defaultValue, row.rampSource);
    const EffectParam& gradient = params.back();
    EXPECT_EQ(gradient.name, u"Gradient");
    EXPECT_EQ(gradient.kind, EffectParamKind::Gradient);
    EXPECT_EQ(gradient.gradient.StopIds(), (std::vector<std::uint64_t>{1, 2, 3, 4}));
    for (const EffectParam& p : params) {
      if (p.name == u"Seed") {
        EXPECT_EQ(p.defaultValue, 0);
        EXPECT_EQ(p.maximum, 999);
        EXPECT_EQ(p.step, 1);
        EXPECT_FALSE(p.percent);
      }
    }
  }
}

TEST(TextureEffects, Counts) {
  struct Case {
    std::uint32_t type;
    std::size_t count;
  };
  const Case cases[] = {{31, 12}, {32, 8}, {33, 10}, {34, 15}, {35, 10},
                        {36, 21}, {37, 4}, {38, 9},  {84, 11}, {85, 13}};
  for (const Case& c : cases)
    EXPECT_EQ(TextureEffectParams(ToEffectType(c.type)).size(), c.count) << c.type;
  EXPECT_EQ(Names(TextureEffectParams(ToEffectType(37))),
            (std::vector<std::u16string>{u"Blend Mode", u"Opacity", u"Ramp Source", u"Gradient"}));
}

TEST(TextureEffects, DefaultGradients) {
  struct Case {
    std::uint32_t type;
    double startRed, endRed, endGreen, endBlue, endOpacity;
  };
  const Case cases[] = {
      {31, 0, 1, 1, 1, 100},     {33, 0, 0, 0, 0, 100}, {34, 1, 1, 1, 1, 100},
      {36, 1, 1, 0.45, 0.15, 0}, {37, 0, 0, 0, 0, 0},   {85, 0, 1, 1, 1, 100},
  };
  for (const Case& c : cases) {
    const Gradient g = TextureEffectParams(ToEffectType(c.type)).back().gradient;
    ASSERT_EQ(g.colorStops.size(), 2u);
    EXPECT_EQ(g.colorStops[0].red.constant, c.startRed) << c.type;
    EXPECT_EQ(g.colorStops[1].red.constant, c.endRed) << c.type;
    EXPECT_EQ(g.colorStops[1].green.constant, c.endGreen) << c.type;
    EXPECT_EQ(g.colorStops[1].blue.constant, c.endBlue) << c.type;
    EXPECT_EQ(g.opacityStops[0].alpha.constant, 100) << c.type;
    EXPECT_EQ(g.opacityStops[1].alpha.constant, c.endOpacity) << c.type;
  }
}

TEST(TextureEffects, NamedParameters) {
  struct Case {
    std::uint32_t type;
    std::u16string_view name;
    testing::NumberRow row;
  };
  const Case cases[] = {
      {31, u"Midtones", {100, 0, 100, 0.3, true, false, u""}},
      {32, u"Levels", {8, 2, 64, 0.2, false, false, u""}},
      {33, u"Cell Size", {8, 2, 200, 0.2, false, false, u"px"}},
      {33, u"Angle", {45, 0, 360, 0.5, false, true, u""}},
      {33, u"Aspect", {100, 10, 400, 0.4, true, false, u""}},
      {34, u"Size", {40, 1, 100, 0.3, true, false, u""}},
      {34, u"Drift Speed", {20, -200, 200, 0.4, true, false, u""}},
      {34, u"Drift Direction", {90, 0, 360, 0.5, false, true, u""}},
      {34, u"Sides", {6, 3, 12, 0.05, false, false, u""}},
      {36, u"Origin X", {85, -50, 150, 0.3, true, false, u""}},
      {36, u"Motion Period", {16, 2, 120, 0.1, false, false, u""}},
      {36, u"Motion Phase", {0, 0, 360, 0.5, false, false, u""}},
      {38, u"Octaves", {3, 1, 6, 0.05, false, false, u""}},
      {38, u"Scale", {40, 1, 200, 0.4, true, false, u""}},
      {84, u"Scale", {100, 25, 400, 0.4, true, false, u""}},
      {84, u"Light Angle", {135, 0, 360, 0.5, false, true, u""}},
      {85, u"Position Y", {40, -50, 150, 0.3, true, false, u""}},
      {85, u"Sway", {0, 0, 100, 0.3, true, false, u""}},
  };
  for (const Case& c : cases) {
    const std::vector<EffectParam> params = TextureEffectParams(ToEffectType(c.type));
    const EffectParam p = Param(params, c.name);
    testing::ExpectNumberRow(p, c.row, std::to_string(c.type) + " " + testing::Utf8(c.name));
  }
  const std::vector<EffectParam> grain = TextureEffectParams(ToEffectType(31));
  EXPECT_TRUE(Param(grain, u"Animate").toggle);
  EXPECT_EQ(Param(grain, u"Animate").defaultValue, 1);
  EXPECT_EQ(Param(TextureEffectParams(ToEffectType(32)), u"Animate").defaultValue, 0);
  EXPECT_EQ(Param(TextureEffectParams(ToEffectType(32)), u"Pattern").defaultValue, 2);
}

TEST(TextureEffects, GatingChoicesAndMasks) {
  struct Case {
    std::uint32_t type;
    std::u16string_view name;
    std::uint64_t mask;
    bool gating;
  };
  const Case cases[] = {
      {34, u"Shape", 0, true},      {34, u"Sides", 2, false},
      {36, u"Shape", 0, true},      {36, u"Position", 1, false},
      {36, u"Width", 3, false},     {36, u"Origin X", 12, false},
      {36, u"Origin Y", 12, false}, {36, u"Spread", 12, false},
      {36, u"Length", 12, false},   {36, u"Ray Density", 8, false},
      {36, u"Seed", 14, false},     {36, u"Motion Amount", 0, false},
      {84, u"Style", 0, true},      {84, u"Crease Amount", 4, false},
      {85, u"Pattern", 0, true},    {85, u"Spacing", 3, false},
      {85, u"Seed", 4, false},      {32, u"Pattern", 0, false},
      {33, u"Shape", 0, false},     {33, u"Size Source", 0, false},
  };
  for (const Case& c : cases) {
    const EffectParam p = Param(TextureEffectParams(ToEffectType(c.type)), c.name);
    EXPECT_EQ(p.appliesToChoiceMask, c.mask) << c.type << " " << testing::Utf8(c.name);
    EXPECT_EQ(p.gating, c.gating) << c.type << " " << testing::Utf8(c.name);
  }
}

TEST(TextureEffects, LightLeakShowsWhatEachShapeUses) {
  struct Case {
    double shape;
    std::vector<std::u16string> hidden;
  };
  const Case cases[] = {
      {0, {u"Origin X", u"Origin Y", u"Spread", u"Length", u"Ray Density", u"Seed"}},
      {1, {u"Position", u"Origin X", u"Origin Y", u"Spread", u"Length", u"Ray Density"}},
      {2, {u"Position", u"Width", u"Ray Density"}},
      {3, {u"Position", u"Width"}},
  };
  for (const Case& c : cases) {
    std::vector<EffectParam> params = TextureEffectParams(ToEffectType(36));
    for (EffectParam& p : params) {
      if (p.name == u"Shape") p.value = Curve(c.shape);
    }
    std::vector<std::u16string> hidden;
    for (const EffectParam& p : params) {
      if (!ParamIsShown(params, p)) hidden.push_back(p.name);
    }
    EXPECT_EQ(hidden, c.hidden) << c.shape;
  }
}

}  // namespace
}  // namespace rhv::project
