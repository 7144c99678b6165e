#include "project/captions/effect_param_equality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace rhv::project {
namespace {

using AnimationPtr = std::shared_ptr<const TitleAnimation>;

AnimationPtr Share(TitleAnimation animation) {
  return std::make_shared<const TitleAnimation>(std::move(animation));
}

TitleAnimation WithProgram(TitleUnitProgram program) {
  TitleAnimation animation;
  animation.enabled = true;
  animation.program = std::make_unique<TitleUnitProgram>(std::move(program));
  return animation;
}

TitleUnitProgram OneGroup() {
  TitleUnitGroup group;
  group.match = u"hello";
  return {group};
}

TEST(EffectParamAnimationsEqualTest, Cases) {
  TitleAnimation enabled;
  enabled.enabled = true;
  TitleAnimation nanOverlap;
  nanOverlap.motion.overlap = std::nan("");
  const AnimationPtr same = Share(enabled);
  const AnimationPtr nan = Share(nanOverlap);
  const struct {
    const char* name;
    AnimationPtr a;
    AnimationPtr b;
    bool equal;
  } cases[] = {
      {"both empty", nullptr, nullptr, true},
      {"one empty", Share(enabled), nullptr, false},
      {"the other empty", nullptr, Share(enabled), false},
      {"the same pointer", same, same, true},
      {"the same pointer holding a NaN", nan, nan, true},
      {"equal contents", Share(enabled), Share(enabled), true},
      {"a NaN in two copies", Share(nanOverlap), Share(nanOverlap), false},
      {"one field differs", Share(enabled), Share(TitleAnimation{}), false},
      {"a list differs",
       [] {
         TitleAnimation a;
         a.marks = {1, 2};
         return Share(a);
       }(),
       [] {
         TitleAnimation b;
         b.marks = {1, 3};
         return Share(b);
       }(),
       false},
      {"empty program against none", Share(WithProgram({})), Share(enabled), true},
      {"none against empty program", Share(enabled), Share(WithProgram({})), true},
      {"empty program against none, another field differs", Share(WithProgram({})),
       Share(TitleAnimation{}), false},
      {"program against none", Share(WithProgram(OneGroup())), Share(enabled), false},
      {"none against program", Share(enabled), Share(WithProgram(OneGroup())), false},
      {"equal programs", Share(WithProgram(OneGroup())), Share(WithProgram(OneGroup())), true},
      {"program against empty program", Share(WithProgram(OneGroup())), Share(WithProgram({})),
       false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EffectParamAnimationsEqual(c.a, c.b), c.equal) << c.name;
}

EffectParam Sample() {
  EffectParam param;
  param.name = u"Size";
  param.value = Curve(4.2);
  param.minimum = 0.1;
  param.maximum = 100;
  param.defaultValue = 4.2;
  param.options = {u"A", u"B"};
  param.animation = Share(TitleAnimation{});
  return param;
}

TEST(EffectParamsEqualTest, EveryFieldCounts) {
  const struct {
    const char* name;
    std::function<void(EffectParam&)> change;
  } cases[] = {
      {"name", [](EffectParam& p) { p.name = u"Opacity"; }},
      {"kind", [](EffectParam& p) { p.kind = EffectParamKind::Choice; }},
      {"constant", [](EffectParam& p) { p.value.constant = 5; }},
      {"keys", [](EffectParam& p) { p.value.SetKeyValue(0, 4.2, Interpolation::Linear); }},
      {"minimum", [](EffectParam& p) { p.minimum = 0; }},
      {"maximum", [](EffectParam& p) { p.maximum = 99; }},
      {"default", [](EffectParam& p) { p.defaultValue = 1; }},
      {"choice mask", [](EffectParam& p) { p.appliesToChoiceMask = 2; }},
      {"gating", [](EffectParam& p) { p.gating = true; }},
      {"step", [](EffectParam& p) { p.step = 0.5; }},
      {"percent", [](EffectParam& p) { p.percent = true; }},
      {"degrees", [](EffectParam& p) { p.degrees = true; }},
      {"toggle", [](EffectParam& p) { p.toggle = true; }},
      {"unit", [](EffectParam& p) { p.unit = u"px"; }},
      {"logarithmic", [](EffectParam& p) { p.logarithmic = true; }},
      {"hue", [](EffectParam& p) { p.hue = true; }},
      {"options", [](EffectParam& p) { p.options.pop_back(); }},
      {"gradient shape", [](EffectParam& p) { p.gradient.shape = GradientShape::Radial; }},
      {"gradient angle", [](EffectParam& p) { p.gradient.angle = Curve(90.0); }},
      {"gradient stop",
       [](EffectParam& p) {
         GradientColorStop stop;
         stop.id = 1;
         p.gradient.colorStops.push_back(stop);
       }},
      {"gradient opacity stop",
       [](EffectParam& p) {
         GradientOpacityStop stop;
         stop.id = 2;
         p.gradient.opacityStops.push_back(stop);
       }},
      {"reference", [](EffectParam& p) { p.reference = 4; }},
      {"reference scope", [](EffectParam& p) { p.referenceScope = 4; }},
      {"text", [](EffectParam& p) { p.text = u"x"; }},
      {"animation", [](EffectParam& p) { p.animation.reset(); }},
  };
  const EffectParam sample = Sample();
  EXPECT_TRUE(EffectParamsEqual(sample, Sample()));
  for (const auto& c : cases) {
    EffectParam changed = Sample();
    c.change(changed);
    EXPECT_FALSE(EffectParamsEqual(sample, changed)) << c.name;
    EXPECT_FALSE(EffectParamsEqual(changed, sample)) << c.name;
  }
}

TEST(EffectParamsEqualTest, EqualGradientStopsAreEqual) {
  EffectParam a = Sample();
  GradientColorStop stop;
  stop.id = 1;
  stop.red = Curve(0.5);
  a.gradient.colorStops.push_back(stop);
  EffectParam b = a;
  EXPECT_TRUE(EffectParamsEqual(a, b));
  b.gradient.colorStops[0].red = Curve(0.25);
  EXPECT_FALSE(EffectParamsEqual(a, b));
}

}  // namespace
}  // namespace rhv::project
