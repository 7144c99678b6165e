#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/time/rational.h"
#include "project/captions/caption_effect_params.h"
#include "project/clips/testing/timeline_units.h"
#include "project/records/caption_style.h"
#include "project/records/effect.h"
#include "project/sequences/transcript_rules.h"

namespace rhv::project::testing {

inline Effect MakeCaptionsEffect(std::vector<EffectParam> params, std::uint64_t id = 50) {
  Effect effect;
  effect.id = id;
  effect.type = kCaptionsEffectType;
  effect.params = std::move(params);
  return effect;
}

inline EffectParam& ParamNamed(Effect& effect, std::u16string_view name) {
  EffectParam* param = effect.FindParam(name);
  if (param == nullptr) {
    ADD_FAILURE() << "no parameter of that name";
    static EffectParam none;
    return none;
  }
  return *param;
}

// Rules away from every default, so that a field read from the wrong parameter shows.
inline TranscriptRules UnusualRules() {
  TranscriptRules rules;
  rules.charsPerLine = 37;
  rules.maxLines = 3;
  rules.minDuration = kSecond * 3 / 2;
  rules.maxDuration = 9 * kSecond + 12345;
  rules.minGap = kSecond / 4;
  rules.charsPerSecond = 17.5;
  return rules;
}

// The fields a captions effect carries; the rest stay at the record defaults when read back.
inline void ExpectCarriedFieldsEqual(const CaptionStyle& expected, const CaptionStyle& actual,
                                     const std::string& label) {
  SCOPED_TRACE(label);
  // Fractions pass through a percentage and may come back one rounding step away.
  constexpr double kPercentTolerance = 1e-14;
  EXPECT_NEAR(actual.fontSizeFraction, expected.fontSizeFraction, kPercentTolerance);
  EXPECT_EQ(actual.opacity, expected.opacity);
  TitleText look = expected.look;
  const TitleText fresh;
  look.text = fresh.text;
  look.fontSize = fresh.fontSize;
  look.multiline = fresh.multiline;
  look.boxX = fresh.boxX;
  look.boxY = fresh.boxY;
  look.boxWidth = fresh.boxWidth;
  look.boxHeight = fresh.boxHeight;
  EXPECT_TRUE(actual.look == look);
  EXPECT_EQ(actual.placement.anchor, expected.placement.anchor);
  EXPECT_NEAR(actual.placement.marginFraction, expected.placement.marginFraction,
              kPercentTolerance);
  EXPECT_NEAR(actual.placement.sideMarginFraction, expected.placement.sideMarginFraction,
              kPercentTolerance);
  EXPECT_NEAR(actual.placement.widthFraction, expected.placement.widthFraction, kPercentTolerance);
  EXPECT_NEAR(actual.placement.heightFraction, expected.placement.heightFraction,
              kPercentTolerance);
  EXPECT_NEAR(actual.placement.customX, expected.placement.customX, kPercentTolerance);
  EXPECT_NEAR(actual.placement.customY, expected.placement.customY, kPercentTolerance);
  EXPECT_EQ(actual.highlight.enabled, expected.highlight.enabled);
  EXPECT_EQ(actual.highlight.spokenFill, expected.highlight.spokenFill);
  EXPECT_EQ(actual.highlight.saidFill, expected.highlight.saidFill);
  EXPECT_NEAR(actual.highlight.comingOpacity, expected.highlight.comingOpacity, kPercentTolerance);
  EXPECT_NEAR(actual.highlight.spokenScale, expected.highlight.spokenScale, kPercentTolerance);
  EXPECT_EQ(actual.highlight.attack, expected.highlight.attack);
  EXPECT_EQ(actual.window, expected.window);
  EXPECT_EQ(actual.runWords, expected.runWords);
  EXPECT_EQ(actual.textCase, expected.textCase);
  EXPECT_EQ(actual.id, 0u);
  EXPECT_TRUE(actual.name.empty());
  EXPECT_FALSE(actual.builtIn);
}

}  // namespace rhv::project::testing
