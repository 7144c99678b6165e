#include "catalog/effect_families/lens_effects.h"

#include <gtest/gtest.h>

#include <set>

#include "catalog/effects/effect_types.h"
#include "catalog/testing/param_checks.h"

namespace rhv::project {
namespace {

using testing::ExpectWellFormed;
using testing::Names;
using testing::Param;

TEST(LensEffects, TableHasOneRowPerTypeWithSixParameters) {
  const auto table = LensTable();
  ASSERT_EQ(table.size(), static_cast<std::size_t>(kLensCount));
  std::set<std::u16string_view> names;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const LensRow& row = table[i];
    EXPECT_EQ(static_cast<std::uint32_t>(row.type), 79 + i);
    EXPECT_EQ(LensEffectIndex(row.type), static_cast<int>(i));
    EXPECT_EQ(row.name, EffectTypeName(row.type));
    EXPECT_TRUE(names.insert(row.name).second);
    EXPECT_EQ(FindLensRow(row.type), &row);
    EXPECT_EQ(FindLensRowByName(row.name), &row);

    const std::vector<EffectParam> params = LensEffectParams(row.type);
    ExpectWellFormed(params, testing::Utf8(row.name));
    ASSERT_EQ(params.size(), 6u);
    EXPECT_EQ(params.front().name, u"Amount");
    EXPECT_EQ(params.back().name, u"Mix");
    EXPECT_EQ(params.back().defaultValue, 100);
  }
  EXPECT_EQ(FindLensRow(ToEffectType(78)), nullptr);
  EXPECT_EQ(FindLensRow(ToEffectType(84)), nullptr);
  EXPECT_TRUE(LensEffectParams(ToEffectType(84)).empty());
  EXPECT_EQ(FindLensRowByName(u"Tilt shift"), nullptr);
}

TEST(LensEffects, ListsAndDefaults) {
  struct Case {
    std::uint32_t type;
    std::vector<std::u16string> names;
    std::vector<double> defaults;
  };
  const Case cases[] = {
      {79,
       {u"Amount", u"Length", u"Threshold", u"Tint", u"Softness", u"Mix"},
       {70, 50, 60, 205, 40, 100}},
      {80,
       {u"Amount", u"Swirl", u"Clear Center", u"Vignette", u"Softness", u"Mix"},
       {70, 55, 35, 40, 30, 100}},
      {81,
       {u"Amount", u"Size", u"Threshold", u"Lift", u"Warmth", u"Mix"},
       {60, 50, 55, 30, 20, 100}},
      {82,
       {u"Amount", u"Distortion", u"Fringe", u"Corner Softness", u"Vignette", u"Mix"},
       {70, 30, 45, 50, 45, 100}},
      {83,
       {u"Amount", u"Position", u"Focus Width", u"Angle", u"Falloff", u"Mix"},
       {60, 50, 30, 0, 50, 100}},
  };
  for (const Case& c : cases) {
    const std::vector<EffectParam> params = LensEffectParams(ToEffectType(c.type));
    EXPECT_EQ(Names(params), c.names) << c.type;
    ASSERT_EQ(params.size(), c.defaults.size());
    for (std::size_t i = 0; i < params.size(); ++i)
      EXPECT_EQ(params[i].defaultValue, c.defaults[i]) << c.type << " " << i;
  }
}

TEST(LensEffects, ParametersThatAreNotPlainPercentages) {
  const EffectParam tint = Param(LensEffectParams(ToEffectType(79)), u"Tint");
  EXPECT_TRUE(tint.hue);
  EXPECT_TRUE(tint.degrees);
  EXPECT_EQ(tint.maximum, 360);
  EXPECT_EQ(tint.step, 0.5);

  const EffectParam distortion = Param(LensEffectParams(ToEffectType(82)), u"Distortion");
  EXPECT_EQ(distortion.minimum, -100);
  EXPECT_EQ(distortion.maximum, 100);
  EXPECT_TRUE(distortion.percent);

  const EffectParam angle = Param(LensEffectParams(ToEffectType(83)), u"Angle");
  EXPECT_TRUE(angle.degrees);
  EXPECT_FALSE(angle.percent);
  EXPECT_EQ(angle.maximum, 360);
  EXPECT_EQ(angle.step, 0.5);

  const EffectParam swirl = Param(LensEffectParams(ToEffectType(80)), u"Swirl");
  EXPECT_TRUE(swirl.percent);
  EXPECT_EQ(swirl.maximum, 100);
  EXPECT_EQ(swirl.step, 0.4);
}

}  // namespace
}  // namespace rhv::project
