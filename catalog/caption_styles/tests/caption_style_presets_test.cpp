#include "catalog/caption_styles/caption_style_presets.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "project/titles/title_text.h"

namespace rhv::project {
namespace {

using Fields = std::map<std::string, double>;

void AddColor(Fields& fields, const std::string& name, const crl::Color& c) {
  fields[name + ".r"] = c.r;
  fields[name + ".g"] = c.g;
  fields[name + ".b"] = c.b;
  fields[name + ".a"] = c.a;
}

// Every number of a style by name, so two styles can be compared field by field.
Fields Flatten(const CaptionStyle& s) {
  Fields f;
  f["id"] = static_cast<double>(s.id);
  f["builtIn"] = s.builtIn;
  f["fontSizeFraction"] = s.fontSizeFraction;
  f["opacity"] = s.opacity;
  f["anchor"] = static_cast<double>(s.placement.anchor);
  f["marginFraction"] = s.placement.marginFraction;
  f["sideMarginFraction"] = s.placement.sideMarginFraction;
  f["widthFraction"] = s.placement.widthFraction;
  f["heightFraction"] = s.placement.heightFraction;
  f["customX"] = s.placement.customX;
  f["customY"] = s.placement.customY;
  f["highlight"] = s.highlight.enabled;
  AddColor(f, "spokenFill", s.highlight.spokenFill);
  AddColor(f, "saidFill", s.highlight.saidFill);
  f["comingOpacity"] = s.highlight.comingOpacity;
  f["spokenScale"] = s.highlight.spokenScale;
  f["attack"] = static_cast<double>(s.highlight.attack);
  f["window"] = static_cast<double>(s.window);
  f["runWords"] = s.runWords;
  f["textCase"] = static_cast<double>(s.textCase);
  const TitleText& l = s.look;
  f["fontMediaId"] = static_cast<double>(l.fontMediaId);
  f["fontSize"] = l.fontSize;
  f["bold"] = l.bold;
  f["italic"] = l.italic;
  f["tracking"] = l.tracking;
  f["lineHeight"] = l.lineHeight;
  f["multiline"] = l.multiline;
  f["wordWrap"] = l.wordWrap;
  f["boxX"] = l.boxX;
  f["boxY"] = l.boxY;
  f["boxWidth"] = l.boxWidth;
  f["boxHeight"] = l.boxHeight;
  f["align"] = static_cast<double>(l.align);
  f["verticalAlign"] = static_cast<double>(l.verticalAlign);
  f["paddingLeft"] = l.paddingLeft;
  f["paddingTop"] = l.paddingTop;
  f["paddingRight"] = l.paddingRight;
  f["paddingBottom"] = l.paddingBottom;
  AddColor(f, "fill", l.fill);
  f["strokeEnabled"] = l.strokeEnabled;
  f["strokeWidth"] = l.strokeWidth;
  AddColor(f, "strokeColor", l.strokeColor);
  f["shadowEnabled"] = l.shadowEnabled;
  f["shadowOffsetX"] = l.shadowOffsetX;
  f["shadowOffsetY"] = l.shadowOffsetY;
  f["shadowBlur"] = l.shadowBlur;
  f["shadowOpacity"] = l.shadowOpacity;
  AddColor(f, "shadowColor", l.shadowColor);
  f["backgroundEnabled"] = l.backgroundEnabled;
  AddColor(f, "backgroundColor", l.backgroundColor);
  f["backgroundRadius"] = l.backgroundRadius;
  f["backgroundFit"] = static_cast<double>(l.backgroundFit);
  const TitleAnimation& a = l.animation;
  f["animation.enabled"] = a.enabled;
  f["animation.preset"] = static_cast<double>(a.preset);
  f["animation.unit"] = static_cast<double>(a.unit);
  f["animation.entranceDuration"] = static_cast<double>(a.entranceDuration);
  f["motion.ease"] = static_cast<double>(a.motion.ease);
  f["motion.unitDuration"] = static_cast<double>(a.motion.unitDuration);
  f["motion.offsetY"] = a.motion.offsetY;
  return f;
}

double C(int n) {
  return static_cast<double>(n / 255.0f);
}

void AddRgba(Fields& f, const std::string& name, int r, int g, int b, double a) {
  f[name + ".r"] = C(r);
  f[name + ".g"] = C(g);
  f[name + ".b"] = C(b);
  f[name + ".a"] = a;
}

Fields Rgba(const std::string& name, int r, int g, int b, double a, Fields rest = {}) {
  AddRgba(rest, name, r, g, b, a);
  return rest;
}

Fields Merge(Fields a, const Fields& b) {
  a.insert(b.begin(), b.end());
  return a;
}

struct PresetCase {
  CaptionStylePreset preset;
  const char16_t* name;
  CaptionStylePreset startsFrom;  // the defaults build the same record as Broadcast
  Fields changes;
};

// The preset change table, restated as data: each preset equals its parent except for these.
std::vector<PresetCase> PresetCases() {
  using P = CaptionStylePreset;
  const double a1 = 1.0;
  return {
      {P::Broadcast, u"Broadcast", P::Broadcast, {}},
      {P::OpenCaption, u"Open Caption", P::Broadcast,
       Merge(Merge(Rgba("strokeColor", 0, 0, 0, a1), Rgba("shadowColor", 0, 0, 0, a1)),
             {{"backgroundEnabled", 0},
              {"strokeEnabled", 1},
              {"strokeWidth", 5},
              {"shadowEnabled", 1},
              {"shadowOffsetX", 0},
              {"shadowOffsetY", 3},
              {"shadowBlur", 2},
              {"shadowOpacity", 80},
              {"fontSizeFraction", 0.042}})},
      {P::Newsroom, u"Newsroom", P::Broadcast,
       Rgba("backgroundColor", 16, 16, 16, C(217),
            {{"align", 0},
             {"backgroundRadius", 0},
             {"paddingLeft", 32},
             {"paddingRight", 32},
             {"paddingTop", 16},
             {"paddingBottom", 16},
             {"fontSizeFraction", 0.04},
             {"heightFraction", 0.14}})},
      {P::BoldSocial, u"Bold Social", P::Broadcast,
       Rgba("backgroundColor", 0, 0, 0, C(230),
            {{"bold", 1},
             {"backgroundRadius", 16},
             {"paddingLeft", 28},
             {"paddingRight", 28},
             {"paddingTop", 16},
             {"paddingBottom", 16},
             {"fontSizeFraction", 0.062},
             {"marginFraction", 0.3},
             {"heightFraction", 0.16}})},
      {P::Minimal, u"Minimal", P::Broadcast,
       Rgba("shadowColor", 0, 0, 0, a1,
            {{"backgroundEnabled", 0},
             {"shadowEnabled", 1},
             {"shadowOffsetX", 0},
             {"shadowOffsetY", 2},
             {"shadowBlur", 10},
             {"shadowOpacity", 70},
             {"fontSizeFraction", 0.034}})},
      {P::Spoken,
       u"Spoken",
       P::BoldSocial,
       {{"highlight", 1}, {"spokenScale", 1}, {"comingOpacity", 1}}},
      {P::SpokenPop,
       u"Spoken Pop",
       P::BoldSocial,
       {{"window", 1},
        {"highlight", 1},
        {"spokenScale", 1.12},
        {"animation.enabled", 1},
        {"animation.preset", 7},
        {"animation.unit", 1},
        {"motion.unitDuration", 30481920000.0},
        {"marginFraction", 0.36},
        {"heightFraction", 0.18}}},
      {P::LinePulse,
       u"Line Pulse",
       P::Broadcast,
       {{"bold", 1}, {"highlight", 1}, {"spokenScale", 1.08}, {"comingOpacity", 0.55}}},
      {P::UpperRun,
       u"Upper Run",
       P::OpenCaption,
       {{"window", 2},
        {"runWords", 4},
        {"textCase", 1},
        {"highlight", 1},
        {"spokenScale", 1},
        {"comingOpacity", 0.35},
        {"bold", 1},
        {"animation.enabled", 1},
        {"animation.preset", 2},
        {"animation.unit", 1},
        {"motion.unitDuration", 20321280000.0}}},
      {P::Clear, u"Clear", P::OpenCaption, {{"bold", 1}, {"fontSizeFraction", 0.045}}},
      {P::QuietPanel, u"Quiet Panel", P::Broadcast,
       Rgba("backgroundColor", 28, 34, 43, C(217),
            {{"backgroundEnabled", 1},
             {"backgroundRadius", 18},
             {"animation.enabled", 1},
             {"animation.preset", 2},
             {"animation.unit", 2},
             {"animation.entranceDuration", 40642560000.0}})},
      {P::Editorial, u"Editorial", P::OpenCaption,
       Rgba("fill", 255, 244, 222, a1, {{"tracking", 1.2}, {"strokeWidth", 2}})},
      {P::Signal, u"Signal", P::OpenCaption,
       Rgba("fill", 255, 230, 109, a1, {{"bold", 1}, {"fontSizeFraction", 0.054}})},
      {P::WordFocus, u"Word Focus", P::OpenCaption,
       Rgba("spokenFill", 102, 230, 255, a1, {{"highlight", 1}, {"bold", 1}, {"spokenScale", 1}})},
      {P::SoftPulse, u"Soft Pulse", P::OpenCaption,
       Rgba("spokenFill", 171, 239, 175, a1,
            {{"highlight", 1}, {"bold", 1}, {"spokenScale", 1.06}})},
      {P::InkLabel, u"Ink Label", P::Broadcast,
       Merge(Rgba("fill", 20, 32, 43, a1), Rgba("backgroundColor", 246, 239, 216, a1,
                                                {{"backgroundRadius", 4},
                                                 {"shadowEnabled", 0},
                                                 {"strokeEnabled", 0},
                                                 {"bold", 1},
                                                 {"animation.enabled", 1},
                                                 {"animation.preset", 0},
                                                 {"animation.unit", 2},
                                                 {"animation.entranceDuration", 40642560000.0},
                                                 {"motion.offsetY", 0.012},
                                                 {"motion.ease", 1}}))},
      {P::Studio, u"Studio", P::Newsroom,
       Rgba("backgroundColor", 24, 37, 50, C(235), {{"anchor", 2}})},
      {P::VioletLine, u"Violet Line", P::OpenCaption,
       Rgba("spokenFill", 216, 182, 255, a1, {{"highlight", 1}, {"bold", 1}, {"spokenScale", 1}})},
      {P::WordStep, u"Word Step", P::SpokenPop,
       Rgba("spokenFill", 255, 230, 109, a1,
            {{"backgroundEnabled", 0},
             {"strokeEnabled", 1},
             {"strokeWidth", 5},
             {"spokenScale", 1}})},
      {P::RunningLine, u"Running Line", P::UpperRun,
       Rgba("spokenFill", 126, 232, 226, a1, {{"runWords", 3}})},
      {P::WarmVoice, u"Warm Voice", P::Broadcast,
       Merge(Rgba("spokenFill", 255, 208, 144, a1),
             Rgba("backgroundColor", 32, 29, 36, C(237),
                  {{"highlight", 1}, {"bold", 1}, {"spokenScale", 1}, {"backgroundRadius", 18}}))},
  };
}

bool Within(double v, double lo, double hi) {
  return v >= lo && v <= hi;
}

bool ColorWithin(const crl::Color& c) {
  return Within(c.r, 0, 1) && Within(c.g, 0, 1) && Within(c.b, 0, 1) && Within(c.a, 0, 1);
}

TEST(CaptionStylePresetsTest, TableHoldsEveryPresetOnceInValueOrder) {
  const auto table = CaptionStylePresetTable();
  ASSERT_EQ(table.size(), 21u);
  ASSERT_EQ(kCaptionStylePresetCount, 21);
  std::set<std::u16string_view> names;
  std::set<std::u16string_view> descriptions;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const CaptionStylePresetEntry& entry = table[i];
    EXPECT_EQ(static_cast<std::size_t>(entry.preset), i);
    EXPECT_FALSE(entry.name.empty());
    EXPECT_FALSE(entry.description.empty());
    EXPECT_TRUE(names.insert(entry.name).second) << i;
    EXPECT_TRUE(descriptions.insert(entry.description).second) << i;
    // A parent earlier in the table keeps the chain of parents finite.
    if (entry.hasParent) {
      EXPECT_LT(static_cast<std::size_t>(entry.parent), i);
      EXPECT_NE(entry.applyChanges, nullptr);
    }
    EXPECT_EQ(CaptionStylePresetName(entry.preset), entry.name);
    EXPECT_EQ(CaptionStylePresetDescription(entry.preset), entry.description);
  }
}

TEST(CaptionStylePresetsTest, EveryPresetIsMarkedNamedAndWithinRange) {
  for (const CaptionStylePresetEntry& entry : CaptionStylePresetTable()) {
    const CaptionStyle style = MakeCaptionStylePreset(entry.preset);
    SCOPED_TRACE(std::string(entry.name.begin(), entry.name.end()));
    EXPECT_TRUE(style.builtIn);
    EXPECT_EQ(style.id, 0u);
    EXPECT_EQ(style.name, entry.name);
    EXPECT_TRUE(Within(style.fontSizeFraction, 0.01, 0.2));
    EXPECT_TRUE(Within(style.opacity, 0, 100));
    EXPECT_TRUE(Within(static_cast<int>(style.placement.anchor), 0, 3));
    EXPECT_TRUE(Within(style.placement.marginFraction, 0, 0.5));
    EXPECT_TRUE(Within(style.placement.heightFraction, 0, 1));
    EXPECT_TRUE(ColorWithin(style.highlight.spokenFill));
    EXPECT_TRUE(ColorWithin(style.highlight.saidFill));
    EXPECT_TRUE(ColorWithin(style.look.fill));
    EXPECT_TRUE(ColorWithin(style.look.strokeColor));
    EXPECT_TRUE(ColorWithin(style.look.shadowColor));
    EXPECT_TRUE(ColorWithin(style.look.backgroundColor));
    EXPECT_TRUE(Within(style.highlight.comingOpacity, 0, 1));
    EXPECT_TRUE(Within(style.highlight.spokenScale, 0.01, 10));
    EXPECT_GE(style.highlight.attack, 0);
    EXPECT_TRUE(Within(static_cast<int>(style.window), 0, 2));
    EXPECT_TRUE(Within(static_cast<int>(style.textCase), 0, 3));
    EXPECT_TRUE(Within(style.runWords, 2, 8));
    // A built-in preset is already in the form every edit normalises to.
    CaptionStyle normalized = style;
    NormalizeCaptionStyle(&normalized);
    EXPECT_EQ(Flatten(normalized), Flatten(style));
  }
}

TEST(CaptionStylePresetsTest, EachPresetChangesExactlyTheListedFieldsOfItsParent) {
  const std::vector<PresetCase> cases = PresetCases();
  ASSERT_EQ(cases.size(), CaptionStylePresetTable().size());
  for (const PresetCase& c : cases) {
    const CaptionStyle style = MakeCaptionStylePreset(c.preset);
    const CaptionStyle parent = MakeCaptionStylePreset(c.startsFrom);
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    EXPECT_EQ(style.name, c.name);
    const Fields got = Flatten(style);
    Fields want = Flatten(parent);
    for (const auto& [field, value] : c.changes) {
      ASSERT_TRUE(want.count(field)) << field;
      want[field] = value;
    }
    for (const auto& [field, value] : want) {
      EXPECT_DOUBLE_EQ(got.at(field), value) << field;
    }
    const bool georgia = c.preset == CaptionStylePreset::Editorial;
    EXPECT_EQ(style.look.fontFamily, georgia ? u"Georgia" : u"Urbanist");
    EXPECT_EQ(style.look.text, u"");
  }
}

TEST(CaptionStylePresetsTest, BroadcastIsTheCaptionBaseLook) {
  const CaptionStyle style = MakeCaptionStylePreset(CaptionStylePreset::Broadcast);
  EXPECT_EQ(style.look, MakeTitleText(TitlePreset::Subtitle, 1920, 1080, u""));
  const TitleText& look = style.look;
  EXPECT_EQ(look.verticalAlign, VerticalAlign::Bottom);
  EXPECT_TRUE(look.backgroundEnabled);
  EXPECT_EQ(look.backgroundRadius, 4);
  EXPECT_EQ(look.backgroundColor, (crl::Color{0, 0, 0, 192.0f / 255.0f}));
  EXPECT_FALSE(look.animation.enabled);
  const CaptionStyle defaults;
  EXPECT_EQ(style.fontSizeFraction, defaults.fontSizeFraction);
  EXPECT_EQ(style.runWords, defaults.runWords);
  EXPECT_EQ(style.highlight.attack, defaults.highlight.attack);
}

TEST(CaptionStylePresetsTest, NumbersOutsideTheTableBehaveAsBroadcast) {
  const Fields broadcast = Flatten(MakeCaptionStylePreset(CaptionStylePreset::Broadcast));
  for (int value : {-1, 21, 25, 1000}) {
    const auto preset = static_cast<CaptionStylePreset>(value);
    const CaptionStyle style = MakeCaptionStylePreset(preset);
    EXPECT_EQ(style.name, u"Broadcast") << value;
    EXPECT_EQ(Flatten(style), broadcast) << value;
    EXPECT_EQ(style.look, MakeCaptionStylePreset(CaptionStylePreset::Broadcast).look);
    EXPECT_EQ(CaptionStylePresetName(preset), u"Broadcast");
    EXPECT_EQ(CaptionStylePresetDescription(preset), u"");
  }
}

TEST(CaptionStylePresetsTest, WorkedPresets) {
  const CaptionStyle step = MakeCaptionStylePreset(CaptionStylePreset::WordStep);
  EXPECT_EQ(step.window, CaptionWindow::Word);
  EXPECT_EQ(step.look.animation.preset, TitleAnimationType::WordPop);
  EXPECT_EQ(step.placement.marginFraction, 0.36);
  EXPECT_FALSE(step.look.backgroundEnabled);
  EXPECT_TRUE(step.look.strokeEnabled);
  EXPECT_EQ(step.look.strokeWidth, 5);

  const CaptionStyle running = MakeCaptionStylePreset(CaptionStylePreset::RunningLine);
  EXPECT_EQ(running.window, CaptionWindow::Run);
  EXPECT_EQ(running.textCase, CaptionCasing::Uppercase);
  EXPECT_EQ(running.runWords, 3);

  const CaptionStyle studio = MakeCaptionStylePreset(CaptionStylePreset::Studio);
  EXPECT_EQ(studio.placement.anchor, CaptionAnchor::LowerThird);
  EXPECT_EQ(studio.look.align, TextAlign::Left);
}

TEST(CaptionStylePresetsTest, DefaultStyleIsBroadcastBuiltOnce) {
  const CaptionStyle* seen[2] = {nullptr, nullptr};
  std::thread a([&] { seen[0] = &DefaultCaptionStyle(); });
  std::thread b([&] { seen[1] = &DefaultCaptionStyle(); });
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], &DefaultCaptionStyle());
  EXPECT_EQ(Flatten(DefaultCaptionStyle()),
            Flatten(MakeCaptionStylePreset(CaptionStylePreset::Broadcast)));
  EXPECT_EQ(DefaultCaptionStyle().name, u"Broadcast");
}

TEST(CaptionStylePresetsTest, ClampCaptionWordCount) {
  const std::pair<int, int> cases[] = {{-5, 2}, {1, 2}, {2, 2}, {5, 5}, {8, 8}, {9, 8}, {12, 8}};
  for (const auto& [in, out] : cases)
    EXPECT_EQ(ClampCaptionWordCount(in), out) << in;
}

TEST(CaptionStylePresetsTest, NormalizeClampsRunsAndStopsMarquee) {
  CaptionStyle style;
  style.runWords = 12;
  style.look.animation.enabled = true;
  style.look.animation.preset = TitleAnimationType::Marquee;
  NormalizeCaptionStyle(&style);
  EXPECT_EQ(style.runWords, 8);
  EXPECT_EQ(style.look.animation.preset, TitleAnimationType::Still);
  EXPECT_FALSE(style.look.animation.enabled);

  style.runWords = 1;
  style.look.animation.enabled = true;
  style.look.animation.preset = TitleAnimationType::WordPop;
  NormalizeCaptionStyle(&style);
  EXPECT_EQ(style.runWords, 2);
  EXPECT_EQ(style.look.animation.preset, TitleAnimationType::WordPop);
  EXPECT_TRUE(style.look.animation.enabled);

  NormalizeCaptionStyle(nullptr);
}

TEST(CaptionStylePresetsTest, IsAnimated) {
  struct Case {
    bool highlight;
    int window;
    bool enabled;
    int preset;
    bool animated;
  };
  const Case cases[] = {
      {false, 0, false, 0, false}, {true, 0, false, 0, true},   {false, 1, false, 0, true},
      {false, 2, false, 0, true},  {false, 9, false, 0, false}, {false, 0, true, 2, true},
      {false, 0, true, 7, true},   {false, 0, true, 18, true},  {false, 0, false, 7, false},
      {false, 0, true, 0, false},  {false, 0, true, 1, false},  {false, 0, true, 3, false},
      {false, 0, true, 6, false},  {false, 0, true, 19, false},
  };
  for (const Case& c : cases) {
    CaptionStyle style;
    style.highlight.enabled = c.highlight;
    style.window = static_cast<CaptionWindow>(c.window);
    style.look.animation.enabled = c.enabled;
    style.look.animation.preset = static_cast<TitleAnimationType>(c.preset);
    EXPECT_EQ(CaptionStyleIsAnimated(style), c.animated)
        << c.highlight << " " << c.window << " " << c.enabled << " " << c.preset;
  }
}

TEST(CaptionStylePresetsTest, StillLookWithAnActiveProgramIsAnimated) {
  CaptionStyle style;
  TitleAnimation& animation = style.look.animation;
  animation.enabled = true;
  TitleUnitGroup group;
  group.treatment.opacity = 0.5;
  animation.program = std::make_unique<TitleUnitProgram>(TitleUnitProgram{group});
  EXPECT_TRUE(CaptionStyleIsAnimated(style));
  animation.enabled = false;
  EXPECT_FALSE(CaptionStyleIsAnimated(style));
  animation.enabled = true;
  animation.program = std::make_unique<TitleUnitProgram>();
  EXPECT_FALSE(CaptionStyleIsAnimated(style));
}

TEST(CaptionStylePresetsTest, AnimatedPresets) {
  using P = CaptionStylePreset;
  const std::set<P> animated = {P::Spoken,     P::SpokenPop,   P::LinePulse, P::UpperRun,
                                P::QuietPanel, P::WordFocus,   P::SoftPulse, P::VioletLine,
                                P::WordStep,   P::RunningLine, P::WarmVoice};
  for (const CaptionStylePresetEntry& entry : CaptionStylePresetTable()) {
    EXPECT_EQ(CaptionStyleIsAnimated(MakeCaptionStylePreset(entry.preset)),
              animated.count(entry.preset) == 1)
        << static_cast<int>(entry.preset);
  }
}

}  // namespace
}  // namespace rhv::project
