#include "catalog/effect_families/stylize_effects.h"

#include <gtest/gtest.h>

#include <set>

#include "catalog/effects/effect_types.h"
#include "catalog/testing/param_checks.h"

namespace rhv::project {
namespace {

using testing::ExpectWellFormed;
using testing::Names;
using testing::Param;

TEST(StylizeEffects, TableHasOneRowPerTypeInValueOrder) {
  const auto table = StylizeDefaultsTable();
  ASSERT_EQ(table.size(), static_cast<std::size_t>(kStylizeCount));
  std::set<std::u16string_view> names;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const StylizeDefaultsRow& row = table[i];
    EXPECT_EQ(static_cast<std::uint32_t>(row.type), 19 + i);
    EXPECT_EQ(StylizeEffectIndex(row.type), static_cast<int>(i));
    EXPECT_EQ(row.name, EffectTypeName(row.type));
    EXPECT_TRUE(names.insert(row.name).second);
    EXPECT_EQ(FindStylizeDefaults(row.type), &row);
    EXPECT_EQ(FindStylizeDefaultsByName(row.name), &row);
  }
  EXPECT_EQ(FindStylizeDefaults(ToEffectType(18)), nullptr);
  EXPECT_EQ(FindStylizeDefaults(ToEffectType(31)), nullptr);
  EXPECT_EQ(FindStylizeDefaultsByName(u"cel shade"), nullptr);
}

TEST(StylizeEffects, EveryTypeHasSixWellFormedParameters) {
  for (const StylizeDefaultsRow& row : StylizeDefaultsTable()) {
    const std::vector<EffectParam> params = StylizeEffectParams(row.type);
    ExpectWellFormed(params, testing::Utf8(row.name));
    EXPECT_EQ(Names(params), (std::vector<std::u16string>{u"Intensity", u"Scale", u"Speed",
                                                          u"Chaos", u"Hue", u"Mix"}));
    EXPECT_EQ(StylizeEffectParamSpecs(row.type).size(), params.size());
    EXPECT_EQ(Param(params, u"Intensity").defaultValue, row.intensity);
    EXPECT_EQ(Param(params, u"Scale").defaultValue, row.scale);
    EXPECT_EQ(Param(params, u"Speed").defaultValue, row.speed);
    EXPECT_EQ(Param(params, u"Chaos").defaultValue, row.chaos);
    EXPECT_EQ(Param(params, u"Hue").defaultValue, row.hue);
  }
  EXPECT_TRUE(StylizeEffectParams(ToEffectType(31)).empty());
  EXPECT_TRUE(StylizeEffectParamSpecs(ToEffectType(0xFFFFFFFFu)).empty());
}

TEST(StylizeEffects, RangesStepsAndFlags) {
  const std::vector<EffectParam> params = StylizeEffectParams(ToEffectType(23));  // Pixel Grid
  struct Case {
    std::u16string_view name;
    double defaultValue, minimum, maximum, step;
    bool percent, angle, hue;
  };
  const Case cases[] = {
      {u"Intensity", 100, 0, 200, 0.4, true, false, false},
      {u"Scale", 120, 1, 200, 0.4, true, false, false},
      {u"Speed", 0, -200, 200, 0.4, true, false, false},
      {u"Chaos", 8, 0, 100, 0.3, true, false, false},
      {u"Hue", 190, 0, 360, 0.5, false, true, true},
      {u"Mix", 100, 0, 100, 0.4, true, false, false},
  };
  for (const Case& c : cases) {
    const EffectParam p = Param(params, c.name);
    EXPECT_EQ(p.defaultValue, c.defaultValue) << testing::Utf8(c.name);
    EXPECT_EQ(p.minimum, c.minimum) << testing::Utf8(c.name);
    EXPECT_EQ(p.maximum, c.maximum) << testing::Utf8(c.name);
    EXPECT_EQ(p.step, c.step) << testing::Utf8(c.name);
    EXPECT_EQ(p.percent, c.percent) << testing::Utf8(c.name);
    EXPECT_EQ(p.degrees, c.angle) << testing::Utf8(c.name);
    EXPECT_EQ(p.hue, c.hue) << testing::Utf8(c.name);
  }
}

TEST(StylizeEffects, WorkedRows) {
  struct Case {
    std::uint32_t type;
    double intensity, scale, speed, chaos, hue;
  };
  const Case cases[] = {
      {19, 100, 40, 0, 20, 210}, {21, 90, 52, 16, 55, 32},  {26, 95, 72, 30, 45, 275},
      {28, 100, 46, 0, 15, 15},  {30, 90, 70, 28, 35, 195},
  };
  for (const Case& c : cases) {
    const StylizeDefaultsRow* row = FindStylizeDefaults(ToEffectType(c.type));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->intensity, c.intensity);
    EXPECT_EQ(row->scale, c.scale);
    EXPECT_EQ(row->speed, c.speed);
    EXPECT_EQ(row->chaos, c.chaos);
    EXPECT_EQ(row->hue, c.hue);
  }
}

}  // namespace
}  // namespace rhv::project
