#include "project/captions/caption_effect_params.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "catalog/caption_styles/caption_style_presets.h"
#include "catalog/effects/make_effect.h"
#include "platform/text/text_conversion.h"
#include "project/captions/effect_param_equality.h"
#include "project/captions/tests/caption_test_support.h"

namespace rhv::project {
namespace {

using testing::kSecond;
using testing::MakeCaptionsEffect;

enum class Row { Number, Toggle, Choice, Reference, Text, Animation };

struct ExpectedParam {
  std::u16string name;
  Row row;
  double minimum = 0;
  double maximum = 0;
  std::vector<std::u16string> options = {};
};

std::vector<ExpectedParam> ExpectedList() {
  std::vector<ExpectedParam> rows = {
      {u"Source Track", Row::Reference},
      {u"Font", Row::Text},
      {u"Font Media", Row::Reference},
      {u"Size", Row::Number, 0.1, 100},
      {u"Opacity", Row::Number, 0, 100},
      {u"Bold", Row::Toggle, 0, 1},
      {u"Italic", Row::Toggle, 0, 1},
      {u"Tracking", Row::Number, -1000, 1000},
      {u"Line Height", Row::Number, 0.1, 10},
      {u"Word Wrap", Row::Toggle, 0, 1},
      {u"Alignment", Row::Choice, 0, 3, {u"Left", u"Center", u"Right", u"Justify"}},
      {u"Vertical Alignment", Row::Choice, 0, 2, {u"Top", u"Middle", u"Bottom"}},
      {u"Padding Left", Row::Number, 0, 1000},
      {u"Padding Top", Row::Number, 0, 1000},
      {u"Padding Right", Row::Number, 0, 1000},
      {u"Padding Bottom", Row::Number, 0, 1000},
  };
  auto color = [&rows](const std::u16string& prefix) {
    for (const char16_t* channel : {u"/Red", u"/Green", u"/Blue", u"/Alpha"})
      rows.push_back({prefix + channel, Row::Number, 0, 1});
  };
  color(u"Fill");
  rows.push_back({u"Outline", Row::Toggle, 0, 1});
  rows.push_back({u"Outline Width", Row::Number, 0, 1000});
  color(u"Outline Color");
  rows.push_back({u"Shadow", Row::Toggle, 0, 1});
  rows.push_back({u"Shadow X", Row::Number, -2000, 2000});
  rows.push_back({u"Shadow Y", Row::Number, -2000, 2000});
  rows.push_back({u"Shadow Blur", Row::Number, 0, 1000});
  rows.push_back({u"Shadow Opacity", Row::Number, 0, 100});
  color(u"Shadow Color");
  rows.push_back({u"Background", Row::Toggle, 0, 1});
  color(u"Background Color");
  rows.push_back({u"Corner Radius", Row::Number, 0, 1000});
  rows.push_back({u"Background Fit", Row::Choice, 0, 2, {u"Box", u"Text", u"Lines"}});
  rows.push_back(
      {u"Anchor", Row::Choice, 0, 3, {u"Bottom Center", u"Top Center", u"Lower Left", u"Custom"}});
  rows.push_back({u"Margin", Row::Number, 0, 50});
  rows.push_back({u"Side Margin", Row::Number, -100, 50});
  rows.push_back({u"Width", Row::Number, 0, 100});
  rows.push_back({u"Height", Row::Number, 0, 100});
  rows.push_back({u"Position X", Row::Number, -100, 200});
  rows.push_back({u"Position Y", Row::Number, -100, 200});
  rows.push_back({u"Highlight Active Word", Row::Toggle, 0, 1});
  color(u"Active Word Color");
  color(u"Previous Word Color");
  rows.push_back({u"Future Word Opacity", Row::Number, 0, 100});
  rows.push_back({u"Active Word Scale", Row::Number, 1, 400});
  rows.push_back({u"Highlight Attack", Row::Number, 0, 10000});
  rows.push_back({u"Display", Row::Choice, 0, 2, {u"Line", u"Word", u"Rolling Words"}});
  rows.push_back({u"Rolling Words", Row::Number, 2, 8});
  rows.push_back({u"Text Case",
                  Row::Choice,
                  0,
                  3,
                  {u"As Written", u"Uppercase", u"Title Case", u"Lowercase"}});
  rows.push_back({u"Animation", Row::Animation});
  rows.push_back({u"Characters Per Line", Row::Number, 1, 1000});
  rows.push_back({u"Lines", Row::Number, 1, 100});
  rows.push_back({u"Minimum Cue Duration", Row::Number, 0, 60});
  rows.push_back({u"Maximum Cue Duration", Row::Number, 0.01, 600});
  rows.push_back({u"Minimum Cue Gap", Row::Number, 0, 60});
  rows.push_back({u"Reading Speed", Row::Number, 1, 1000});
  return rows;
}

TEST(CaptionEffectParamsTest, ListHasTheNamesKindsRangesAndOrder) {
  const std::vector<ExpectedParam> expected = ExpectedList();
  const std::vector<EffectParam> params =
      DescribeCaptionStyleParameters(CaptionStyle{}, TranscriptRules{});
  ASSERT_EQ(expected.size(), 71u);
  ASSERT_EQ(params.size(), expected.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    const ExpectedParam& row = expected[i];
    const EffectParam& param = params[i];
    SCOPED_TRACE(crl::platform::NarrowText(row.name));
    EXPECT_EQ(param.name, row.name);
    EXPECT_TRUE(param.value.keys.empty());
    EXPECT_TRUE(param.unit.empty());
    EXPECT_FALSE(param.percent);
    EXPECT_FALSE(param.degrees);
    switch (row.row) {
      case Row::Number:
      case Row::Toggle:
        EXPECT_EQ(param.kind, EffectParamKind::Number);
        EXPECT_EQ(param.minimum, row.minimum);
        EXPECT_EQ(param.maximum, row.maximum);
        EXPECT_EQ(param.step, (row.maximum - row.minimum) / 500.0);
        EXPECT_EQ(param.toggle, row.row == Row::Toggle);
        EXPECT_TRUE(param.options.empty());
        EXPECT_EQ(param.defaultValue, param.value.constant);
        break;
      case Row::Choice:
        EXPECT_EQ(param.kind, EffectParamKind::Choice);
        EXPECT_EQ(param.minimum, 0.0);
        EXPECT_EQ(param.maximum, row.maximum);
        EXPECT_EQ(param.step, 0.0);
        EXPECT_EQ(param.options, row.options);
        EXPECT_EQ(param.defaultValue, param.value.constant);
        break;
      case Row::Reference:
        EXPECT_EQ(param.kind, EffectParamKind::Reference);
        break;
      case Row::Text:
        EXPECT_EQ(param.kind, EffectParamKind::Text);
        break;
      case Row::Animation:
        EXPECT_EQ(param.kind, EffectParamKind::Animation);
        break;
    }
  }
}

TEST(CaptionEffectParamsTest, DescribeConvertsTheStyleAndRules) {
  CaptionStyle style;
  style.look.fontFamily = u"Inter";
  style.look.fontMediaId = 812;
  style.look.bold = true;
  style.look.align = TextAlign::Right;
  style.look.fill = crl::Color{0.25f, 0.5f, 0.75f, 0.125f};
  style.look.animation.enabled = true;
  style.look.animation.preset = TitleAnimationType::Pop;
  style.fontSizeFraction = 0.05;
  style.placement.anchor = CaptionAnchor::Custom;
  style.placement.sideMarginFraction = -1;
  style.placement.customX = 1.5;
  style.highlight.comingOpacity = 0.25;
  style.highlight.spokenScale = 1.5;
  style.highlight.attack = kSecond / 4;
  style.window = CaptionWindow::Run;
  style.runWords = 6;
  style.textCase = CaptionCasing::Lowercase;
  TranscriptRules rules;
  rules.minDuration = kSecond * 3 / 2;
  rules.minGap = kSecond / 10;
  const std::vector<EffectParam> params = DescribeCaptionStyleParameters(style, rules);
  const auto value = [&](std::u16string_view name) {
    const EffectParam* param = FindEffectParam(params, name);
    EXPECT_NE(param, nullptr);
    return param ? param->value.constant : -12345.0;
  };
  EXPECT_EQ(value(u"Size"), 5.0);
  EXPECT_EQ(value(u"Bold"), 1.0);
  EXPECT_EQ(value(u"Italic"), 0.0);
  EXPECT_EQ(value(u"Alignment"), 2.0);
  EXPECT_EQ(value(u"Fill/Green"), 0.5);
  EXPECT_EQ(value(u"Fill/Alpha"), 0.125);
  EXPECT_EQ(value(u"Anchor"), 3.0);
  EXPECT_EQ(value(u"Side Margin"), -100.0);
  EXPECT_EQ(value(u"Position X"), 150.0);
  EXPECT_EQ(value(u"Future Word Opacity"), 25.0);
  EXPECT_EQ(value(u"Active Word Scale"), 150.0);
  EXPECT_EQ(value(u"Highlight Attack"), 250.0);
  EXPECT_EQ(value(u"Display"), 2.0);
  EXPECT_EQ(value(u"Rolling Words"), 6.0);
  EXPECT_EQ(value(u"Text Case"), 3.0);
  EXPECT_EQ(value(u"Characters Per Line"), 42.0);
  EXPECT_EQ(value(u"Lines"), 2.0);
  EXPECT_EQ(value(u"Minimum Cue Duration"), 1.5);
  EXPECT_EQ(value(u"Maximum Cue Duration"), 7.0);
  EXPECT_EQ(value(u"Minimum Cue Gap"), 0.1);
  EXPECT_EQ(value(u"Reading Speed"), 20.0);

  const EffectParam& source = params[0];
  EXPECT_EQ(source.reference, 0u);
  EXPECT_EQ(source.referenceScope, 0u);
  EXPECT_TRUE(source.text.empty());
  EXPECT_EQ(FindEffectParam(params, u"Font")->text, u"Inter");
  EXPECT_EQ(FindEffectParam(params, u"Font Media")->reference, 812u);
  const EffectParam* animation = FindEffectParam(params, u"Animation");
  ASSERT_NE(animation->animation, nullptr);
  EXPECT_TRUE(*animation->animation == style.look.animation);
}

TEST(CaptionEffectParamsTest, TheDefaultAttackShowsAsATwelfthOfASecond) {
  const std::vector<EffectParam> params =
      DescribeCaptionStyleParameters(CaptionStyle{}, TranscriptRules{});
  EXPECT_DOUBLE_EQ(FindEffectParam(params, u"Highlight Attack")->value.constant, 1000.0 / 12.0);
}

TEST(CaptionEffectParamsTest, DefaultsComeFromTheBroadcastPresetWhateverTheStyle) {
  const std::vector<EffectParam> broadcast = DescribeCaptionStyleParameters(
      MakeCaptionStylePreset(CaptionStylePreset::Broadcast), TranscriptRules{});
  for (int preset = 0; preset < kCaptionStylePresetCount; ++preset) {
    const CaptionStyle style = MakeCaptionStylePreset(static_cast<CaptionStylePreset>(preset));
    const TranscriptRules rules = testing::UnusualRules();
    const std::vector<EffectParam> described = DescribeCaptionStyleParameters(style, rules);
    const std::vector<EffectParam> params = CaptionEffectParameters(style, rules);
    ASSERT_EQ(params.size(), described.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
      SCOPED_TRACE(crl::platform::NarrowText(params[i].name));
      EXPECT_EQ(params[i].defaultValue, broadcast[i].defaultValue) << "preset " << preset;
      EffectParam withDescribedDefault = params[i];
      withDescribedDefault.defaultValue = described[i].defaultValue;
      EXPECT_TRUE(EffectParamsEqual(withDescribedDefault, described[i])) << "preset " << preset;
    }
  }
}

TEST(CaptionEffectParamsTest, TheDefaultListIsTheSameForThreadsThatAskTogether) {
  const CaptionStyle style = MakeCaptionStylePreset(CaptionStylePreset::SpokenPop);
  std::vector<EffectParam> first;
  std::vector<EffectParam> second;
  std::thread a([&] { first = CaptionEffectParameters(style, TranscriptRules{}); });
  std::thread b([&] { second = CaptionEffectParameters(style, TranscriptRules{}); });
  a.join();
  b.join();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i)
    EXPECT_TRUE(EffectParamsEqual(first[i], second[i]));
}

TEST(CaptionEffectParamsTest, MakeEffectGivesTheBroadcastParametersOnceRegistered) {
  ASSERT_TRUE(RegisterCaptionEffectDefaults());
  ASSERT_TRUE(RegisterCaptionEffectDefaults());
  const Effect effect = MakeEffect(kCaptionsEffectType, 9);
  EXPECT_EQ(effect.id, 9u);
  EXPECT_EQ(effect.type, kCaptionsEffectType);
  EXPECT_TRUE(effect.enabled);
  const std::vector<EffectParam> expected = CaptionEffectParameters(
      MakeCaptionStylePreset(CaptionStylePreset::Broadcast), TranscriptRules{});
  ASSERT_EQ(effect.params.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(crl::platform::NarrowText(expected[i].name));
    EXPECT_TRUE(EffectParamsEqual(effect.params[i], expected[i]));
    if (effect.params[i].kind == EffectParamKind::Number) {
      EXPECT_EQ(effect.params[i].value.constant, effect.params[i].defaultValue);
    }
  }
}

TEST(CaptionEffectParamsTest, SourceTrackIsReadOnlyFromACaptionsEffect) {
  std::vector<EffectParam> params = DescribeCaptionStyleParameters(CaptionStyle{}, {});
  params[0].reference = 7;
  const struct {
    const char* name;
    Effect effect;
    std::uint64_t expected;
  } cases[] = {
      {"captions effect", MakeCaptionsEffect(params), 7},
      {"another type",
       [&] {
         Effect effect = MakeCaptionsEffect(params);
         effect.type = EffectType{124};
         return effect;
       }(),
       0},
      {"no source parameter",
       [&] {
         Effect effect = MakeCaptionsEffect(params);
         effect.params.erase(effect.params.begin());
         return effect;
       }(),
       0},
      {"no source chosen", MakeCaptionsEffect(DescribeCaptionStyleParameters({}, {})), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CaptionSourceTrack(c.effect), c.expected) << c.name;
}

}  // namespace
}  // namespace rhv::project
