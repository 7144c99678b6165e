#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "catalog/caption_styles/caption_style_presets.h"
#include "platform/text/text_conversion.h"
#include "project/captions/caption_effect_params.h"
#include "project/captions/tests/caption_test_support.h"

namespace rhv::project {
namespace {

using testing::ExpectCarriedFieldsEqual;
using testing::kSecond;
using testing::MakeCaptionsEffect;
using testing::ParamNamed;
using testing::UnusualRules;

// A style with every carried field away from the record defaults.
CaptionStyle UnusualStyle() {
  CaptionStyle style = MakeCaptionStylePreset(CaptionStylePreset::SpokenPop);
  style.look.fontFamily = u"Inter";
  style.look.fontMediaId = 99;
  style.look.italic = true;
  style.look.tracking = -12.5;
  style.look.verticalAlign = VerticalAlign::Top;
  style.look.backgroundFit = BackgroundFit::Lines;
  style.look.shadowColor = crl::Color{0.1f, 0.2f, 0.3f, 0.4f};
  style.fontSizeFraction = 0.073;
  style.opacity = 64;
  style.placement.anchor = CaptionAnchor::LowerThird;
  style.placement.marginFraction = 0.07;
  style.placement.sideMarginFraction = 0.03;
  style.placement.widthFraction = 0.8;
  style.placement.heightFraction = 0.2;
  style.placement.customX = 0.33;
  style.placement.customY = -0.4;
  style.highlight.enabled = true;
  style.highlight.comingOpacity = 0.45;
  style.highlight.spokenScale = 1.15;
  style.highlight.attack = kSecond / 7;
  style.window = CaptionWindow::Word;
  style.runWords = 5;
  style.textCase = CaptionCasing::TitleCase;
  return style;
}

CaptionStyleAndRules Read(const std::vector<EffectParam>& params, std::int64_t tick = 0) {
  return CaptionStyleFromEffect(MakeCaptionsEffect(params), tick);
}

void ExpectSameResult(const CaptionStyleAndRules& expected, const CaptionStyleAndRules& actual,
                      const std::string& label) {
  ExpectCarriedFieldsEqual(expected.style, actual.style, label);
  EXPECT_EQ(actual.style.fontSizeFraction, expected.style.fontSizeFraction) << label;
  EXPECT_EQ(actual.rules, expected.rules) << label;
}

TEST(CaptionStyleFromEffectTest, EveryPresetSurvivesTheRoundTrip) {
  for (int preset = 0; preset < kCaptionStylePresetCount; ++preset) {
    CaptionStyle style = MakeCaptionStylePreset(static_cast<CaptionStylePreset>(preset));
    NormalizeCaptionStyle(&style);
    for (const TranscriptRules& rules : {TranscriptRules{}, UnusualRules()}) {
      const CaptionStyleAndRules read = Read(CaptionEffectParameters(style, rules));
      ExpectCarriedFieldsEqual(style, read.style, "preset " + std::to_string(preset));
      EXPECT_EQ(read.rules, rules) << "preset " << preset;
    }
  }
}

TEST(CaptionStyleFromEffectTest, AStyleAwayFromTheDefaultsSurvivesTheRoundTrip) {
  const CaptionStyle style = UnusualStyle();
  const CaptionStyleAndRules read = Read(DescribeCaptionStyleParameters(style, UnusualRules()));
  ExpectCarriedFieldsEqual(style, read.style, "unusual");
  EXPECT_EQ(read.rules, UnusualRules());
}

TEST(CaptionStyleFromEffectTest, AnEmptyListGivesTheStartValues) {
  const CaptionStyleAndRules read = Read({});
  const CaptionStyle& style = read.style;
  EXPECT_EQ(style.id, 0u);
  EXPECT_TRUE(style.name.empty());
  EXPECT_TRUE(style.look == TitleText{});
  EXPECT_EQ(style.fontSizeFraction, 0.042);
  EXPECT_EQ(style.opacity, 100.0);
  EXPECT_EQ(style.placement.anchor, CaptionAnchor::Bottom);
  EXPECT_EQ(style.placement.marginFraction, 0.1);
  EXPECT_EQ(style.placement.sideMarginFraction, -1.0);
  EXPECT_EQ(style.placement.widthFraction, 0.0);
  EXPECT_EQ(style.placement.heightFraction, 0.12);
  EXPECT_EQ(style.placement.customX, 0.0);
  EXPECT_EQ(style.placement.customY, 0.0);
  EXPECT_FALSE(style.highlight.enabled);
  EXPECT_EQ(style.highlight.spokenFill, (crl::Color{53.0f / 255.0f, 212.0f / 255.0f, 1.0f, 1.0f}));
  EXPECT_EQ(style.highlight.saidFill, (crl::Color{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(style.highlight.comingOpacity, 1.0);
  EXPECT_EQ(style.highlight.spokenScale, 1.0);
  EXPECT_EQ(style.highlight.attack, 21168000000);
  EXPECT_EQ(style.window, CaptionWindow::Line);
  EXPECT_EQ(style.runWords, 4);
  EXPECT_EQ(style.textCase, CaptionCasing::AsWritten);
  EXPECT_EQ(read.rules.charsPerLine, 42);
  EXPECT_EQ(read.rules.maxLines, 2);
  EXPECT_EQ(read.rules.minDuration, kSecond);
  EXPECT_EQ(read.rules.maxDuration, 7 * kSecond);
  EXPECT_EQ(read.rules.minGap, kSecond / 10);
  EXPECT_EQ(read.rules.charsPerSecond, 20.0);
}

// A parameter that is missing, renamed, not a number or not finite leaves exactly its own
// field at the start value: the same as a list without it.
TEST(CaptionStyleFromEffectTest, AnUnreadableParameterLeavesOnlyItsFieldAtTheStartValue) {
  const std::vector<EffectParam> full =
      DescribeCaptionStyleParameters(UnusualStyle(), UnusualRules());
  for (std::size_t i = 0; i < full.size(); ++i) {
    const std::u16string& name = full[i].name;
    SCOPED_TRACE(crl::platform::NarrowText(name));
    std::vector<EffectParam> without = full;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
    const CaptionStyleAndRules expected = Read(without);

    std::vector<EffectParam> renamed = full;
    renamed[i].name += u" (old)";
    ExpectSameResult(expected, Read(renamed), "renamed");
    if (full[i].kind != EffectParamKind::Number && full[i].kind != EffectParamKind::Choice)
      continue;
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
      std::vector<EffectParam> damaged = full;
      damaged[i].value = Curve(bad);
      ExpectSameResult(expected, Read(damaged), "not finite");
    }
  }
}

TEST(CaptionStyleFromEffectTest, AListInAnotherOrderResolvesByName) {
  const std::vector<EffectParam> ordered =
      DescribeCaptionStyleParameters(UnusualStyle(), UnusualRules());
  std::vector<EffectParam> reversed = ordered;
  std::reverse(reversed.begin(), reversed.end());
  ExpectSameResult(Read(ordered), Read(reversed), "reversed");
  std::vector<EffectParam> rotated = ordered;
  std::rotate(rotated.begin(), rotated.begin() + 5, rotated.end());
  ExpectSameResult(Read(ordered), Read(rotated), "rotated");
}

struct ValueCase {
  const char* label;
  std::u16string name;
  std::function<void(EffectParam&)> change;
  std::function<void(const CaptionStyleAndRules&)> check;
};

void SetTo(EffectParam& param, double value) {
  param.value = Curve(value);
}

TEST(CaptionStyleFromEffectTest, WorkedValues) {
  const ValueCase cases[] = {
      {"size 2 is two percent", u"Size", [](EffectParam& p) { SetTo(p, 2); },
       [](const CaptionStyleAndRules& r) { EXPECT_EQ(r.style.fontSizeFraction, 0.02); }},
      {"size 200 clamps to the maximum", u"Size", [](EffectParam& p) { SetTo(p, 200); },
       [](const CaptionStyleAndRules& r) { EXPECT_EQ(r.style.fontSizeFraction, 1.0); }},
      {"size below the minimum", u"Size", [](EffectParam& p) { SetTo(p, -5); },
       [](const CaptionStyleAndRules& r) { EXPECT_EQ(r.style.fontSizeFraction, 0.001); }},
      {"bold at one half is on", u"Bold", [](EffectParam& p) { SetTo(p, 0.5); },
       [](const CaptionStyleAndRules& r) { EXPECT_TRUE(r.style.look.bold); }},
      {"bold just below one half is off", u"Bold", [](EffectParam& p) { SetTo(p, 0.49); },
       [](const CaptionStyleAndRules& r) { EXPECT_FALSE(r.style.look.bold); }},
      {"a choice rounds halves up", u"Anchor", [](EffectParam& p) { SetTo(p, 1.5); },
       [](const CaptionStyleAndRules& r) {
         EXPECT_EQ(r.style.placement.anchor, CaptionAnchor::LowerThird);
       }},
      {"a choice rounds down below a half", u"Text Case", [](EffectParam& p) { SetTo(p, 2.4); },
       [](const CaptionStyleAndRules& r) {
         EXPECT_EQ(r.style.textCase, CaptionCasing::TitleCase);
       }},
      {"rolling words round", u"Rolling Words", [](EffectParam& p) { SetTo(p, 2.5); },
       [](const CaptionStyleAndRules& r) { EXPECT_EQ(r.style.runWords, 3); }},
      {"rolling words beyond eight are normalised", u"Rolling Words",
       [](EffectParam& p) {
         p.maximum = 100;
         SetTo(p, 20);
       },
       [](const CaptionStyleAndRules& r) { EXPECT_EQ(r.style.runWords, 8); }},
      {"lines round", u"Lines", [](EffectParam& p) { SetTo(p, 3.5); },
       [](const CaptionStyleAndRules& r) { EXPECT_EQ(r.rules.maxLines, 4); }},
      {"attack in milliseconds", u"Highlight Attack", [](EffectParam& p) { SetTo(p, 1000); },
       [](const CaptionStyleAndRules& r) { EXPECT_EQ(r.style.highlight.attack, kSecond); }},
      {"seconds become ticks", u"Minimum Cue Gap", [](EffectParam& p) { SetTo(p, 0.25); },
       [](const CaptionStyleAndRules& r) { EXPECT_EQ(r.rules.minGap, kSecond / 4); }},
      {"a maximum below the minimum is raised to it", u"Maximum Cue Duration",
       [](EffectParam& p) { SetTo(p, 0.5); },
       [](const CaptionStyleAndRules& r) {
         EXPECT_EQ(r.rules.minDuration, kSecond);
         EXPECT_EQ(r.rules.maxDuration, kSecond);
       }},
      {"percent of the side margin", u"Side Margin", [](EffectParam& p) { SetTo(p, 5); },
       [](const CaptionStyleAndRules& r) {
         EXPECT_EQ(r.style.placement.sideMarginFraction, 0.05);
       }},
      {"colour channels are stored as floats", u"Fill/Red", [](EffectParam& p) { SetTo(p, 0.1); },
       [](const CaptionStyleAndRules& r) { EXPECT_EQ(r.style.look.fill.r, 0.1f); }},
  };
  for (const ValueCase& c : cases) {
    Effect effect = MakeCaptionsEffect(DescribeCaptionStyleParameters({}, {}));
    c.change(ParamNamed(effect, c.name));
    SCOPED_TRACE(c.label);
    c.check(CaptionStyleFromEffect(effect, 0));
  }
}

TEST(CaptionStyleFromEffectTest, KeyedParametersAreReadAtTheClipTick) {
  Effect effect = MakeCaptionsEffect(DescribeCaptionStyleParameters({}, {}));
  Curve& size = ParamNamed(effect, u"Size").value;
  size.SetKeyValue(0, 2, Interpolation::Linear);
  size.SetKeyValue(kSecond, 4, Interpolation::Linear);
  EXPECT_EQ(CaptionStyleFromEffect(effect, 0).style.fontSizeFraction, 0.02);
  EXPECT_DOUBLE_EQ(CaptionStyleFromEffect(effect, kSecond / 2).style.fontSizeFraction, 0.03);
  EXPECT_EQ(CaptionStyleFromEffect(effect, 2 * kSecond).style.fontSizeFraction, 0.04);
}

// Ranges come from the file, so a value can be far beyond anything a field holds.
TEST(CaptionStyleFromEffectTest, HugeValuesFromWideFileRangesSaturate) {
  constexpr double kHuge = 1e300;
  Effect effect = MakeCaptionsEffect(DescribeCaptionStyleParameters({}, {}));
  for (const char16_t* name :
       {u"Characters Per Line", u"Maximum Cue Duration", u"Highlight Attack", u"Anchor"}) {
    EffectParam& param = ParamNamed(effect, name);
    param.maximum = kHuge;
    param.value = Curve(kHuge);
  }
  for (const char16_t* name : {u"Lines", u"Minimum Cue Gap"}) {
    EffectParam& param = ParamNamed(effect, name);
    param.minimum = -kHuge;
    param.value = Curve(-kHuge);
  }
  const CaptionStyleAndRules read = CaptionStyleFromEffect(effect, 0);
  EXPECT_EQ(read.rules.charsPerLine, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(read.rules.maxLines, std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(read.rules.maxDuration, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(read.rules.minGap, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(read.style.highlight.attack, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(static_cast<std::int32_t>(read.style.placement.anchor),
            std::numeric_limits<std::int32_t>::max());
}

TEST(CaptionStyleFromEffectTest, FontAndAnimationAreFoundByNameWhateverTheTime) {
  CaptionStyle style;
  style.look.fontFamily = u"Inter";
  style.look.fontMediaId = 31;
  style.look.animation.enabled = true;
  style.look.animation.preset = TitleAnimationType::WordPop;
  style.look.animation.begin = 5;
  std::vector<EffectParam> params = DescribeCaptionStyleParameters(style, {});
  std::reverse(params.begin(), params.end());
  const CaptionStyleAndRules read = CaptionStyleFromEffect(MakeCaptionsEffect(params), 987654);
  EXPECT_EQ(read.style.look.fontFamily, u"Inter");
  EXPECT_EQ(read.style.look.fontMediaId, 31u);
  EXPECT_TRUE(read.style.look.animation == style.look.animation);
}

TEST(CaptionStyleFromEffectTest, AnAnimationParameterWithoutAnAnimationKeepsTheStartValue) {
  CaptionStyle style;
  style.look.animation.enabled = true;
  Effect effect = MakeCaptionsEffect(DescribeCaptionStyleParameters(style, {}));
  ParamNamed(effect, u"Animation").animation.reset();
  EXPECT_TRUE(CaptionStyleFromEffect(effect, 0).style.look.animation == TitleAnimation{});
}

TEST(CaptionStyleFromEffectTest, TheResultIsNormalised) {
  CaptionStyle style;
  style.look.animation.enabled = true;
  style.look.animation.preset = TitleAnimationType::Marquee;
  const CaptionStyleAndRules read = Read(DescribeCaptionStyleParameters(style, {}));
  EXPECT_EQ(read.style.look.animation.preset, TitleAnimationType::Still);
  EXPECT_FALSE(read.style.look.animation.enabled);
}

}  // namespace
}  // namespace rhv::project
