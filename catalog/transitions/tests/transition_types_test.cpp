#include "catalog/transitions/transition_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace rhv::project {
namespace {

std::u16string_view ExpectedCategory(TransitionType type) {
  if (type <= 3) return u"Dissolve";
  if (type <= 5) return u"Wipe";
  if (type <= 8) return u"3D";
  if (type <= 14) return u"Kinetic";
  if (type <= 54) return u"Stylize";
  if (type <= 56) return u"Crossfade";
  return u"Smart";
}

TEST(TransitionTypesTest, TableIsWellFormed) {
  const auto rows = TransitionTypeRows();
  ASSERT_EQ(rows.size(), 58u);
  std::set<std::string_view> keys;
  std::set<std::u16string_view> names;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TransitionTypeRow& row = rows[i];
    EXPECT_EQ(row.type, static_cast<TransitionType>(i));
    EXPECT_TRUE(keys.insert(row.key).second) << row.key;
    EXPECT_TRUE(names.insert(row.name).second) << row.key;
    EXPECT_EQ(row.category, ExpectedCategory(row.type)) << row.key;
    EXPECT_EQ(FindTransitionTypeByKey(row.key), row.type);
    EXPECT_EQ(FindTransitionTypeByName(row.name), row.type);
    EXPECT_EQ(TransitionTypeName(row.type), row.name);
    EXPECT_EQ(TransitionTypeKey(row.type), row.key);
  }
}

struct NameCase {
  TransitionType type;
  std::string_view key;
  std::u16string_view name;
  std::u16string_view category;
};

TEST(TransitionTypesTest, NamesKeysAndFallbacks) {
  const NameCase cases[] = {
      {0, "crossDissolve", u"Dissolve", u"Dissolve"},
      {3, "filmDissolve", u"Optical Dissolve", u"Dissolve"},
      {9, "kineticZoomIn", u"Dolly In", u"Kinetic"},
      {15, "cartoonPunch", u"Cartoon Punch", u"Stylize"},
      {18, "comicPanelFlip", u"Comic Panel Flip", u"Stylize"},
      {27, "warpPipeDrop", u"Pipe Drop", u"Stylize"},
      {54, "wrongTransition", u"Wrong Transition", u"Stylize"},
      {55, "constantPower", u"Equal Power", u"Crossfade"},
      {56, "constantGain", u"Linear Fade", u"Crossfade"},
      {57, "smartTransition", u"Smart Transition", u"Smart"},
      {58, "crossDissolve", u"Transition", u"Dissolve"},
      {-1, "crossDissolve", u"Transition", u"Dissolve"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(TransitionTypeKey(c.type), c.key) << c.type;
    EXPECT_EQ(TransitionTypeName(c.type), c.name) << c.type;
    EXPECT_EQ(TransitionCategoryName(c.type), c.category) << c.type;
  }
  EXPECT_FALSE(FindTransitionTypeByKey("CrossDissolve").has_value());
  EXPECT_FALSE(FindTransitionTypeByKey("").has_value());
  EXPECT_FALSE(FindTransitionTypeByName(u"Transition").has_value());
}

TEST(TransitionTypesTest, MenuOffersEveryTypeButSmart) {
  const auto menu = TransitionMenuTypes();
  ASSERT_EQ(menu.size(), 57u);
  for (std::size_t i = 0; i < menu.size(); ++i)
    EXPECT_EQ(menu[i], static_cast<TransitionType>(i));
}

TEST(TransitionTypesTest, FamilyIndices) {
  for (TransitionType type = -2; type < 60; ++type) {
    const bool stylize = type >= 15 && type <= 54;
    const bool kinetic = type >= 9 && type <= 14;
    EXPECT_EQ(IsStylizeTransition(type), stylize) << type;
    EXPECT_EQ(IsKineticTransition(type), kinetic) << type;
    EXPECT_EQ(IsKineticTransitionType(type), kinetic) << type;
    EXPECT_EQ(TransitionCatalogueIndex(type), stylize ? type - 15 : -1) << type;
    EXPECT_EQ(KineticTransitionIndex(type), kinetic ? type - 9 : -1) << type;
    EXPECT_EQ(KineticTransitionVariant(type), kinetic ? type - 9 : -1) << type;
    EXPECT_EQ(IsAudioCrossfadeTransition(type), type == 55 || type == 56) << type;
  }
}

// Every type's parameters: unique names, defaults within range, choices with their options.
TEST(TransitionTypesTest, ParameterTablesAreWellFormed) {
  int typesWithParams = 0;
  for (TransitionType type = 0; type < kTransitionTypeCount; ++type) {
    const auto specs = TransitionTypeParamSpecs(type);
    const auto params = TransitionTypeParams(type);
    ASSERT_EQ(params.size(), specs.size()) << type;
    if (!params.empty()) ++typesWithParams;
    std::set<std::u16string> names;
    for (const EffectParam& param : params) {
      EXPECT_TRUE(names.insert(param.name).second) << type;
      EXPECT_LE(param.minimum, param.defaultValue) << type;
      EXPECT_LE(param.defaultValue, param.maximum) << type;
      EXPECT_GT(param.step, 0.0) << type;
      EXPECT_TRUE(param.value.keys.empty()) << type;
      EXPECT_EQ(param.value.constant, param.defaultValue) << type;
      if (param.kind == EffectParamKind::Choice) {
        ASSERT_FALSE(param.options.empty()) << type;
        EXPECT_EQ(param.maximum, static_cast<double>(param.options.size() - 1)) << type;
      }
    }
    EXPECT_EQ(KineticTransitionParams(type).size(), IsKineticTransition(type) ? params.size() : 0u)
        << type;
  }
  EXPECT_EQ(typesWithParams, 11);  // the wipes, the 3D types and the kinetic types
}

struct NumberCase {
  TransitionType type;
  std::u16string_view name;
  double defaultValue;
  double minimum;
  double maximum;
  double step;
  bool percent;
  bool degrees;
};

TEST(TransitionTypesTest, ParameterValues) {
  const NumberCase cases[] = {
      {4, u"Angle", 180, 0, 360, 0.5, false, true},
      {5, u"Angle", 0, 0, 360, 0.5, false, true},
      {5, u"Softness", 2, 0, 100, 0.4, true, false},
      {6, u"Shading", 100, 0, 200, 0.4, true, false},
      {7, u"Center Y", 50, 0, 100, 0.4, true, false},
      {8, u"Perspective", 100, 0, 150, 0.4, true, false},
      {9, u"Amount", 40, 0, 300, 0.4, true, false},
      {11, u"Direction", 180, 0, 360, 0.5, false, true},
      {12, u"Motion Blur", 15, 0, 100, 0.4, true, false},
      {13, u"Motion Blur", 85, 0, 100, 0.4, true, false},
      {14, u"Amount", 8, 0, 100, 0.4, true, false},
      {14, u"Direction", 90, 0, 360, 0.5, false, true},
  };
  for (const NumberCase& c : cases) {
    const auto params = TransitionTypeParams(c.type);
    const EffectParam* param = FindEffectParam(params, c.name);
    ASSERT_NE(param, nullptr) << c.type;
    EXPECT_EQ(param->kind, EffectParamKind::Number) << c.type;
    EXPECT_EQ(param->defaultValue, c.defaultValue) << c.type;
    EXPECT_EQ(param->minimum, c.minimum) << c.type;
    EXPECT_EQ(param->maximum, c.maximum) << c.type;
    EXPECT_EQ(param->step, c.step) << c.type;
    EXPECT_EQ(param->percent, c.percent) << c.type;
    EXPECT_EQ(param->degrees, c.degrees) << c.type;
  }

  const int easings[] = {2, 2, 1, 5, 1, 1};
  for (TransitionType type = 9; type <= 14; ++type) {
    const auto params = TransitionTypeParams(type);
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[0].name, u"Amount");
    EXPECT_EQ(params[1].name, u"Direction");
    EXPECT_EQ(params[2].name, u"Easing");
    EXPECT_EQ(params[3].name, u"Motion Blur");
    EXPECT_EQ(params[2].kind, EffectParamKind::Choice);
    EXPECT_EQ(params[2].defaultValue, easings[type - 9]) << type;
    ASSERT_EQ(params[2].options.size(), EasingChoices().size());
    for (std::size_t i = 0; i < params[2].options.size(); ++i)
      EXPECT_EQ(params[2].options[i], EasingChoices()[i]);
  }

  const auto wipe = TransitionTypeParams(4);
  ASSERT_EQ(wipe.size(), 4u);
  EXPECT_EQ(wipe[3].name, u"Border Color");
  EXPECT_EQ(wipe[3].kind, EffectParamKind::Choice);
  EXPECT_EQ(wipe[3].options, (std::vector<std::u16string>{u"White", u"Black"}));
  EXPECT_EQ(wipe[3].defaultValue, 0.0);
}

}  // namespace
}  // namespace rhv::project
