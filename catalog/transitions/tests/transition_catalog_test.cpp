#include "catalog/transitions/transition_catalog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace rhv::project {
namespace {

TEST(TransitionCatalogTest, MakeTransitionSetsTypeIdAndDefaults) {
  const Transition t = MakeTransition(55, 7);
  EXPECT_EQ(t.type, 55);
  EXPECT_EQ(t.id, 7u);
  EXPECT_EQ(t.alignment, TransitionAlignment::Centered);
  EXPECT_EQ(t.freezePhase, 0.5);
  EXPECT_FALSE(t.freeze);
  EXPECT_EQ(t.cutPoint, 0);
  EXPECT_EQ(t.duration, 0);
  EXPECT_EQ(t.outgoingClipId, 0u);
  EXPECT_EQ(t.incomingClipId, 0u);
  EXPECT_TRUE(t.package.empty());
  EXPECT_EQ(t.packageVersion, 0);
  EXPECT_EQ(t.packageSeed, 0u);
  EXPECT_TRUE(t.soundId.empty());
  EXPECT_EQ(t.soundMediaId, 0u);
  EXPECT_TRUE(t.params.empty());
  EXPECT_EQ(MakeTransition(11, 1).params.size(), 4u);
  EXPECT_EQ(MakeDefaultTransition(7, 1).params.size(), 4u);
  EXPECT_TRUE(MakeTransition(57, 1).params.empty());
}

TEST(TransitionCatalogTest, ParamsForTypeAndPackage) {
  EXPECT_EQ(TransitionParamsFor(4, "dissolve").size(), 4u);
  EXPECT_EQ(TransitionParamsFor(57, "dissolve").size(), 5u);
  EXPECT_TRUE(TransitionParamsFor(57, "").empty());
  EXPECT_TRUE(TransitionParamsFor(57, "unknown").empty());
}

TEST(TransitionCatalogTest, RefreshKeepsMatchingValues) {
  Transition t = MakeTransition(4, 1);
  FindTransitionParam(t, u"Angle")->value.SetKeyValue(10, 33.0, Interpolation::Linear);
  FindTransitionParam(t, u"Softness")->value.constant = 7.0;
  t.type = 5;
  EXPECT_TRUE(RefreshTransitionParams(t));  // the Angle default moved from 180 to 0
  ASSERT_EQ(t.params.size(), 4u);
  const EffectParam* angle = FindTransitionParam(t, u"Angle");
  EXPECT_EQ(angle->defaultValue, 0.0);
  EXPECT_EQ(angle->value.constant, 180.0);
  ASSERT_EQ(angle->value.keys.size(), 1u);
  EXPECT_EQ(angle->value.keys[0].value, 33.0);
  EXPECT_EQ(FindTransitionParam(t, u"Softness")->value.constant, 7.0);

  EXPECT_FALSE(RefreshTransitionParams(t));  // nothing left to change

  t.type = 0;
  EXPECT_TRUE(RefreshTransitionParams(t));
  EXPECT_TRUE(t.params.empty());
  EXPECT_FALSE(RefreshTransitionParams(t));
}

TEST(TransitionCatalogTest, RefreshOfPackages) {
  Transition t = MakeTransition(57, 1);
  t.package = "unknown";
  t.params = TransitionTypeParams(4);
  EXPECT_FALSE(RefreshTransitionParams(t));  // kept as it was read
  EXPECT_EQ(t.params.size(), 4u);

  t.package = "wipe";
  EXPECT_TRUE(RefreshTransitionParams(t));
  ASSERT_EQ(t.params.size(), 6u);
  // The list grows; Angle, Softness and Border keep their values.
  EXPECT_EQ(FindTransitionParam(t, u"Angle")->value.constant, 180.0);
  EXPECT_EQ(FindTransitionParam(t, u"Softness")->value.constant, 2.0);

  // A same-named parameter of another kind takes the fresh definition and value.
  Transition other = MakeTransition(57, 2);
  other.package = "dissolve";
  other.params = TransitionPackageParams("dissolve");
  other.params[1].kind = EffectParamKind::Number;
  other.params[1].value.constant = 9.0;
  EXPECT_TRUE(RefreshTransitionParams(other));
  EXPECT_EQ(other.params[1].kind, EffectParamKind::Choice);
  EXPECT_EQ(other.params[1].value.constant, 0.0);
}

TEST(TransitionCatalogTest, ParamValueFallsBackToTheDefinitions) {
  Transition t = MakeTransition(11, 1);
  FindTransitionParam(t, u"Amount")->value.SetKeyValue(0, 0.0, Interpolation::Linear);
  FindTransitionParam(t, u"Amount")->value.SetKeyValue(100, 50.0, Interpolation::Linear);
  EXPECT_DOUBLE_EQ(TransitionParamValueAt(t, u"Amount", 50), 25.0);
  t.params.clear();
  EXPECT_EQ(TransitionParamValueAt(t, u"Amount", 50), 100.0);
  EXPECT_EQ(TransitionParamValueAt(t, u"Easing", 50), 1.0);
  EXPECT_EQ(TransitionParamValueAt(t, u"Nothing", 50), 0.0);

  Transition smart = MakeTransition(57, 2);
  smart.package = "dissolve";
  EXPECT_EQ(TransitionParamValueAt(smart, u"Hold", 0), 30.0);
  EXPECT_EQ(TransitionParamValueAt(smart, u"Intensity", 0), 100.0);
  smart.package = "unknown";
  EXPECT_EQ(TransitionParamValueAt(smart, u"Hold", 0), 0.0);
}

// The fallback reads the tables directly; it must agree with the built parameters.
TEST(TransitionCatalogTest, FallbackDefaultsMatchBuiltParams) {
  for (TransitionType type = 0; type < kTransitionTypeCount; ++type) {
    Transition bare = MakeTransition(type, 1);
    bare.params.clear();
    for (const EffectParam& param : TransitionTypeParams(type))
      EXPECT_EQ(TransitionParamValueAt(bare, param.name, 0), param.defaultValue) << type;
  }
}

TEST(TransitionCatalogTest, DisplayName) {
  Transition t = MakeTransition(57, 1);
  EXPECT_EQ(TransitionDisplayName(t), u"Smart Transition");
  t.package = "melt";
  EXPECT_EQ(TransitionDisplayName(t), u"Melt");
  t.type = 13;
  EXPECT_EQ(TransitionDisplayName(t), u"Whip Pan");
}

TEST(TransitionCatalogTest, UnknownPackageIsNotFound) {
  EXPECT_EQ(FindBuiltinTransition("no.such.package"), nullptr);
  EXPECT_EQ(FindBuiltinTransition(""), nullptr);
}

}  // namespace
}  // namespace rhv::project
