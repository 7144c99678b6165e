#include "catalog/looks/builtin_looks.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "catalog/effects/effect_param_builders.h"
#include "catalog/effects/make_effect.h"

namespace rhv::project {
namespace {

TEST(BuiltinLooks, TableWalk) {
  const std::vector<BuiltinLook>& looks = BuiltinLooks();
  EXPECT_EQ(&looks, &BuiltinLooks());
  ASSERT_EQ(looks.size(), 30u);
  std::set<std::string_view> keys;
  std::set<std::u16string_view> names;
  for (const BuiltinLook& look : looks) {
    EXPECT_TRUE(keys.insert(look.key).second) << look.key;
    EXPECT_TRUE(names.insert(look.name).second) << look.key;
    ASSERT_FALSE(look.key.empty());
    for (char c : look.key)
      EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '_') << look.key;
    EXPECT_TRUE(look.revision == 1 || look.revision == 2) << look.key;
    EXPECT_TRUE(look.strength == u"Mix" || look.strength == u"Opacity" ||
                look.strength == u"Amount")
        << look.key;
    EXPECT_FALSE(look.recipe.empty()) << look.key;
    EXPECT_FALSE(look.description.empty()) << look.key;
    std::set<std::u16string_view> recipeNames;
    for (const BuiltinLookValue& value : look.recipe)
      EXPECT_TRUE(recipeNames.insert(value.parameter).second) << look.key;
    // Effects whose parameter lists live in this layer: every recipe name must exist there.
    if (HasBuiltinEffectDefaults(look.effectType)) {
      const Effect effect = MakeEffect(look.effectType, 0);
      for (const BuiltinLookValue& value : look.recipe) {
        const EffectParam* param = FindEffectParam(effect.params, value.parameter);
        ASSERT_NE(param, nullptr) << look.key;
        EXPECT_GE(value.value, param->minimum) << look.key;
        EXPECT_LE(value.value, param->maximum) << look.key;
      }
    }
  }
  EXPECT_EQ(looks[5].key, "vhs_archive");
  EXPECT_EQ(looks[5].name, u"VHS Archive");
  EXPECT_EQ(static_cast<int>(looks[5].effectType), 13);
  EXPECT_EQ(looks[26].name, u"Two-Tone");
  EXPECT_NE(looks[26].gradientMaker, nullptr);
  EXPECT_EQ(looks[24].gradientMaker, nullptr);
}

TEST(FindBuiltinLook, ExactKeysOnly) {
  const std::pair<std::string_view, int> cases[] = {
      {"dv_field_memory", 0}, {"leaf_shadow", 29},  {"vhs_archive", 5}, {"", -1},
      {"VHS_Archive", -1},    {"vhs_archive ", -1},
  };
  for (const auto& [key, index] : cases)
    EXPECT_EQ(FindBuiltinLook(key), index) << key;
}

const BuiltinLook& Look(std::string_view key) {
  return BuiltinLooks()[static_cast<std::size_t>(FindBuiltinLook(key))];
}

TEST(MakeBuiltinLookEffect, SetsTheRecipeOnAnEffectOfItsType) {
  const Effect effect = MakeBuiltinLookEffect(Look("dv_field_memory"), 1);
  EXPECT_EQ(static_cast<int>(effect.type), 124);
  EXPECT_EQ(effect.id, 1u);
  EXPECT_TRUE(effect.enabled);
  const std::pair<std::u16string_view, double> expected[] = {
      {u"Signal", 100},   {u"Snow", 0},       {u"Chroma Bleed", 32}, {u"Dot Crawl", 12},
      {u"Scanlines", 22}, {u"Interlace", 50}, {u"Ghosting", 28},     {u"Color Drift", 8},
      {u"Geometry", 0},   {u"Bloom", 0},      {u"Vignette", 0},      {u"Mix", 100},
  };
  for (const auto& [name, value] : expected) {
    const EffectParam* param = effect.FindParam(name);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->value.constant, value);
    EXPECT_TRUE(param->value.keys.empty());
  }
  // The default stays the effect's own.
  EXPECT_EQ(effect.FindParam(u"Chroma Bleed")->defaultValue, 25);
}

// Stand-ins for families whose real lists live in a higher catalogue; they carry just what the
// recipes and gradient makers touch.
std::vector<EffectParam> StandInParams(EffectType type) {
  std::vector<EffectParam> params;
  switch (static_cast<int>(type)) {
    case 120:  // Letterbox, with a narrower "Aspect" than the recipe asks for
      params.push_back(MakeNumberParam(u"Aspect", 1.78, 1, 2, 0.01, false, false));
      params.push_back(MakeNumberParam(u"Offset", 5, -50, 50, 1, false, false));
      params.push_back(MakePercentParam(u"Amount", 100));
      break;
    case 94:  // Posterize, whose "Levels" is made a gradient to check it is skipped
      params.push_back(MakeGradientParam(u"Levels", MakeBlackToWhiteGradient()));
      params.push_back(MakeNumberParam(u"Dither", 0, 0, 10, 1, false, false));
      params.push_back(MakePercentParam(u"Amount", 100));
      break;
    case 34:  // Bokeh
    case 37:  // Gradient Wash
      params.push_back(MakePercentParam(u"Opacity", 100));
      params.push_back(MakeNumberParam(u"Shape", 0, 0, 3, 1, false, false));
      params.push_back(MakeGradientParam(u"Gradient", MakeSolidGradient(0.5, 0.5, 0.5)));
      break;
    default:
      break;
  }
  return params;
}

void RegisterStandIns() {
  static const bool registered = [] {
    for (int type : {120, 94, 34, 37})
      RegisterEffectDefaults(static_cast<EffectType>(type), static_cast<EffectType>(type),
                             StandInParams);
    return true;
  }();
  (void)registered;
}

TEST(MakeBuiltinLookEffect, ClampsAndSkipsWhatTheTypeCannotTake) {
  RegisterStandIns();
  const Effect frame = MakeBuiltinLookEffect(Look("cinematic_frame"), 0);
  if (frame.FindParam(u"Aspect") == nullptr || frame.FindParam(u"Aspect")->maximum != 2)
    GTEST_SKIP() << "Letterbox is defined by its own catalogue in this binary";
  EXPECT_EQ(frame.FindParam(u"Aspect")->value.constant, 2);  // 2.39 lowered to the maximum
  EXPECT_EQ(frame.FindParam(u"Offset")->value.constant, 0);
  EXPECT_EQ(frame.FindParam(u"Amount")->value.constant, 100);  // strength left at its default

  const Effect graphic = MakeBuiltinLookEffect(Look("graphic_color"), 0);
  const EffectParam* levels = graphic.FindParam(u"Levels");
  ASSERT_NE(levels, nullptr);
  EXPECT_EQ(levels->value.constant, 0);  // a gradient parameter is not given a number
  EXPECT_EQ(graphic.FindParam(u"Dither")->value.constant, 10);
}

TEST(MakeBuiltinLookEffect, GradientMakers) {
  RegisterStandIns();
  const Effect twoTone = MakeBuiltinLookEffect(Look("two_tone"), 0);
  const EffectParam* ramp = twoTone.FindParam(u"Gradient");
  if (ramp == nullptr || twoTone.FindParam(u"Shape") == nullptr)
    GTEST_SKIP() << "Gradient Wash is defined by its own catalogue in this binary";
  ASSERT_EQ(ramp->gradient.colorStops.size(), 2u);
  const GradientColorStop& low = ramp->gradient.colorStops[0];
  const GradientColorStop& high = ramp->gradient.colorStops[1];
  EXPECT_EQ(low.red.constant, 0.06);
  EXPECT_EQ(low.green.constant, 0.1);
  EXPECT_EQ(low.blue.constant, 0.32);
  EXPECT_EQ(high.red.constant, 1);
  EXPECT_EQ(high.green.constant, 0.92);
  EXPECT_EQ(high.blue.constant, 0.72);
  for (const GradientOpacityStop& stop : ramp->gradient.opacityStops)
    EXPECT_EQ(stop.alpha.constant, 100);

  const Effect heart = MakeBuiltinLookEffect(Look("heart_bokeh"), 0);
  const GradientColorStop& pink = heart.FindParam(u"Gradient")->gradient.colorStops.at(0);
  EXPECT_EQ(pink.red.constant, 1);
  EXPECT_EQ(pink.green.constant, 0.75);
  EXPECT_EQ(pink.blue.constant, 0.85);
  EXPECT_EQ(heart.FindParam(u"Shape")->value.constant, 2);

  const Effect polygon = MakeBuiltinLookEffect(Look("polygon_bokeh"), 0);
  EXPECT_EQ(polygon.FindParam(u"Gradient")->gradient.colorStops.at(0).red.constant, 0.5);
}

}  // namespace
}  // namespace rhv::project
