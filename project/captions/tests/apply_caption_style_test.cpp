#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/caption_styles/caption_style_presets.h"
#include "platform/text/text_conversion.h"
#include "project/captions/caption_effect_params.h"
#include "project/captions/effect_param_equality.h"
#include "project/captions/tests/caption_test_support.h"

namespace rhv::project {
namespace {

using testing::kSecond;
using testing::MakeCaptionsEffect;
using testing::ParamNamed;
using testing::UnusualRules;

// A captions effect as a user leaves it: a chosen source, a keyed size and opacity whose value
// at the clip start is the style's, and a unit on the tracking control.
Effect UserEffect() {
  const CaptionStyle style = MakeCaptionStylePreset(CaptionStylePreset::Newsroom);
  Effect effect = MakeCaptionsEffect(CaptionEffectParameters(style, UnusualRules()));
  EffectParam& source = ParamNamed(effect, u"Source Track");
  source.reference = 3;
  source.referenceScope = 1000;
  source.text = u"T1";
  for (const char16_t* name : {u"Size", u"Opacity"}) {
    Curve& curve = ParamNamed(effect, name).value;
    curve.SetKeyValue(0, curve.constant, Interpolation::Linear);
    curve.SetKeyValue(kSecond, curve.constant / 2, Interpolation::Linear);
  }
  ParamNamed(effect, u"Tracking").unit = u"px";
  return effect;
}

CaptionStyleAndRules ReadAtStart(const Effect& effect) {
  return CaptionStyleFromEffect(effect, 0);
}

enum class Outcome { KeptFromEffect, AsBuilt, Dropped };

struct ApplyCase {
  const char* label;
  std::function<void(Effect&)> prepare;
  // The style and rules applied, made from what the prepared effect shows at its start.
  std::function<void(CaptionStyleAndRules&)> change;
  std::vector<std::pair<std::u16string, Outcome>> expected;
};

TEST(ApplyCaptionStyleTest, WhatSurvivesANewStyle) {
  const ApplyCase cases[] = {
      {"the effect's own style changes nothing",
       [](Effect&) {},
       [](CaptionStyleAndRules&) {},
       {{u"Source Track", Outcome::KeptFromEffect},
        {u"Size", Outcome::KeptFromEffect},
        {u"Opacity", Outcome::KeptFromEffect},
        {u"Tracking", Outcome::KeptFromEffect},
        {u"Animation", Outcome::KeptFromEffect},
        {u"Lines", Outcome::KeptFromEffect}}},
      {"another size replaces only the size",
       [](Effect&) {},
       [](CaptionStyleAndRules& s) { s.style.fontSizeFraction = 0.09; },
       {{u"Source Track", Outcome::KeptFromEffect},
        {u"Size", Outcome::AsBuilt},
        {u"Opacity", Outcome::KeptFromEffect},
        {u"Tracking", Outcome::KeptFromEffect}}},
      {"new rules replace only the rules that change",
       [](Effect&) {},
       [](CaptionStyleAndRules& s) { s.rules.maxLines = 1; },
       {{u"Lines", Outcome::AsBuilt},
        {u"Characters Per Line", Outcome::KeptFromEffect},
        {u"Size", Outcome::KeptFromEffect}}},
      {"the source track survives a whole new preset",
       [](Effect&) {},
       [](CaptionStyleAndRules& s) {
         s.style = MakeCaptionStylePreset(CaptionStylePreset::WordFocus);
         s.rules = TranscriptRules{};
       },
       {{u"Source Track", Outcome::KeptFromEffect}, {u"Size", Outcome::AsBuilt}}},
      {"a source parameter of another kind is still kept",
       [](Effect& e) { ParamNamed(e, u"Source Track").kind = EffectParamKind::Number; },
       [](CaptionStyleAndRules& s) { s.style.opacity = 10; },
       {{u"Source Track", Outcome::KeptFromEffect}, {u"Opacity", Outcome::AsBuilt}}},
      {"a missing parameter comes back as built",
       [](Effect& e) {
         e.params.erase(std::find_if(e.params.begin(), e.params.end(),
                                     [](const EffectParam& p) { return p.name == u"Bold"; }));
       },
       [](CaptionStyleAndRules&) {},
       {{u"Bold", Outcome::AsBuilt}, {u"Size", Outcome::KeptFromEffect}}},
      {"a missing source track comes back empty",
       [](Effect& e) { e.params.erase(e.params.begin()); },
       [](CaptionStyleAndRules&) {},
       {{u"Source Track", Outcome::AsBuilt}}},
      {"parameters outside the list are dropped",
       [](Effect& e) {
         EffectParam stray;
         stray.name = u"Stray";
         e.params.push_back(stray);
       },
       [](CaptionStyleAndRules&) {},
       {{u"Stray", Outcome::Dropped}, {u"Size", Outcome::KeptFromEffect}}},
      {"a keyed parameter whose start differs from the new style is replaced",
       [](Effect&) {},
       [](CaptionStyleAndRules& s) { s.style.opacity = 33; },
       {{u"Opacity", Outcome::AsBuilt}, {u"Size", Outcome::KeptFromEffect}}},
      {"an equal animation keeps the effect's own",
       [](Effect& e) {
         EffectParam& p = ParamNamed(e, u"Animation");
         p.animation = std::make_shared<const TitleAnimation>(*p.animation);
       },
       [](CaptionStyleAndRules& s) { s.style.opacity = 12; },
       {{u"Animation", Outcome::KeptFromEffect}}},
      {"another animation replaces it",
       [](Effect&) {},
       [](CaptionStyleAndRules& s) {
         s.style.look.animation.enabled = true;
         s.style.look.animation.preset = TitleAnimationType::WordWave;
       },
       {{u"Animation", Outcome::AsBuilt}, {u"Font", Outcome::KeptFromEffect}}},
      {"a reordered list comes back in the built order with its values",
       [](Effect& e) { std::reverse(e.params.begin(), e.params.end()); },
       [](CaptionStyleAndRules&) {},
       {{u"Size", Outcome::KeptFromEffect}, {u"Reading Speed", Outcome::KeptFromEffect}}},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.label);
    Effect effect = UserEffect();
    c.prepare(effect);
    const Effect before = effect;
    CaptionStyleAndRules applied = ReadAtStart(effect);
    c.change(applied);
    ApplyCaptionStyle(effect, applied.style, applied.rules);

    const std::vector<EffectParam> built = CaptionEffectParameters(applied.style, applied.rules);
    ASSERT_EQ(effect.params.size(), built.size());
    for (std::size_t i = 0; i < built.size(); ++i)
      EXPECT_EQ(effect.params[i].name, built[i].name);
    for (const auto& [name, outcome] : c.expected) {
      SCOPED_TRACE(crl::platform::NarrowText(name));
      const EffectParam* now = effect.FindParam(name);
      switch (outcome) {
        case Outcome::KeptFromEffect: {
          const EffectParam* old = before.FindParam(name);
          ASSERT_NE(now, nullptr);
          ASSERT_NE(old, nullptr);
          EXPECT_TRUE(EffectParamsEqual(*now, *old));
          EXPECT_EQ(now->animation, old->animation);
          break;
        }
        case Outcome::AsBuilt:
          ASSERT_NE(now, nullptr);
          EXPECT_TRUE(EffectParamsEqual(*now, *FindEffectParam(built, name)));
          EXPECT_TRUE(now->value.keys.empty());
          break;
        case Outcome::Dropped:
          EXPECT_EQ(now, nullptr);
          break;
      }
    }
  }
}

TEST(ApplyCaptionStyleTest, TheEffectsOwnStyleLeavesEveryParameterAsItWas) {
  const Effect before = UserEffect();
  Effect effect = before;
  const CaptionStyleAndRules own = ReadAtStart(effect);
  ApplyCaptionStyle(effect, own.style, own.rules);
  ASSERT_EQ(effect.params.size(), before.params.size());
  for (std::size_t i = 0; i < before.params.size(); ++i) {
    SCOPED_TRACE(crl::platform::NarrowText(before.params[i].name));
    EXPECT_TRUE(EffectParamsEqual(effect.params[i], before.params[i]));
  }
  EXPECT_EQ(ParamNamed(effect, u"Size").value.keys.size(), 2u);
}

TEST(ApplyCaptionStyleTest, ANewSizeBecomesAConstantWithoutKeys) {
  Effect effect = UserEffect();
  CaptionStyleAndRules applied = ReadAtStart(effect);
  applied.style.fontSizeFraction = 0.09;
  ApplyCaptionStyle(effect, applied.style, applied.rules);
  const EffectParam& size = ParamNamed(effect, u"Size");
  EXPECT_TRUE(size.value.keys.empty());
  EXPECT_DOUBLE_EQ(size.value.constant, 9.0);
  EXPECT_EQ(ParamNamed(effect, u"Source Track").reference, 3u);
  EXPECT_EQ(ParamNamed(effect, u"Source Track").referenceScope, 1000u);
  EXPECT_EQ(ParamNamed(effect, u"Opacity").value.keys.size(), 2u);
}

TEST(ApplyCaptionStyleTest, AnyOtherEffectIsLeftAlone) {
  Effect effect = UserEffect();
  effect.type = EffectType{124};
  const Effect before = effect;
  ApplyCaptionStyle(effect, MakeCaptionStylePreset(CaptionStylePreset::Clear), TranscriptRules{});
  ASSERT_EQ(effect.params.size(), before.params.size());
  for (std::size_t i = 0; i < before.params.size(); ++i)
    EXPECT_TRUE(EffectParamsEqual(effect.params[i], before.params[i]));
}

}  // namespace
}  // namespace rhv::project
