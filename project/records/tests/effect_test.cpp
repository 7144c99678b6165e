#include "project/records/effect.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace rhv::project {
namespace {

EffectParam Named(std::u16string name, double value) {
  EffectParam param;
  param.name = std::move(name);
  param.value = Curve(value);
  return param;
}

TEST(EffectParamTest, FreshParameterHasTheDocumentedDefaults) {
  const EffectParam param;
  EXPECT_EQ(param.kind, EffectParamKind::Number);
  EXPECT_EQ(param.value.constant, 0.0);
  EXPECT_TRUE(param.value.keys.empty());
  EXPECT_EQ(param.maximum, 1.0);
  EXPECT_EQ(param.step, 0.01);
  EXPECT_EQ(param.appliesToChoiceMask, 0u);
  EXPECT_FALSE(param.gating);
  EXPECT_FALSE(param.logarithmic);
  EXPECT_FALSE(param.hue);
  EXPECT_EQ(param.animation, nullptr);
}

TEST(EffectTest, FindParamMatchesExactlyOrThroughARetiredName) {
  Effect effect;
  effect.params = {Named(u"Amount", 1),       Named(u"Radius", 2),  Named(u"Radius", 3),
                   Named(u"Extend Edges", 4), Named(u"Despill", 5), Named(u"Softness", 6),
                   Named(u"Blurriness", 7)};
  struct Case {
    std::u16string query;
    double expected;  // value of the parameter found; -1 for none
  };
  const std::vector<Case> cases = {
      {u"Amount", 1},
      {u"Radius", 2},   // the first of two
      {u"amount", -1},  // letter case counts
      {u"Repeat Edge Pixels", 4},
      {u"Spill Suppression", 5},
      {u"Edge Feather", 6},
      {u"Blurriness", 7},  // an exact match wins over the retired mapping
      {u"Missing", -1},
  };
  for (const Case& c : cases) {
    const EffectParam* found = std::as_const(effect).FindParam(c.query);
    if (c.expected < 0) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->value.constant, c.expected);
    }
  }
}

TEST(EffectTest, RetiredNameWithoutItsSuccessorFindsNothing) {
  std::vector<EffectParam> params = {Named(u"Amount", 1)};
  EXPECT_EQ(FindEffectParam(params, u"Blurriness"), nullptr);
}

TEST(EffectTest, MutableLookupReturnsTheStoredParameter) {
  Effect effect;
  effect.params = {Named(u"Radius", 2)};
  EffectParam* found = effect.FindParam(u"Blurriness");
  ASSERT_NE(found, nullptr);
  found->value = Curve(9);
  EXPECT_EQ(effect.params[0].value.constant, 9);
}

}  // namespace
}  // namespace rhv::project
