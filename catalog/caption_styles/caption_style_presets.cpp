#include "catalog/caption_styles/caption_style_presets.h"

#include <algorithm>

#include "project/titles/title_animation.h"
#include "project/titles/title_text.h"

namespace rhv::project {
namespace {

// Preset colours are given as 8-bit components; the division matches the record's defaults.
constexpr crl::Color Rgb(int r, int g, int b, float a = 1.0f) {
  return crl::Color{r / 255.0f, g / 255.0f, b / 255.0f, a};
}

constexpr float Alpha(int a) {
  return a / 255.0f;
}

constexpr std::int64_t kTicks80Ms = 20321280000;
constexpr std::int64_t kTicks120Ms = 30481920000;
constexpr std::int64_t kTicks160Ms = 40642560000;

void OpenCaptionChanges(CaptionStyle& s) {
  TitleText& look = s.look;
  look.backgroundEnabled = false;
  look.strokeEnabled = true;
  look.strokeWidth = 5;
  look.strokeColor = Rgb(0, 0, 0);
  look.shadowEnabled = true;
  look.shadowOffsetX = 0;
  look.shadowOffsetY = 3;
  look.shadowBlur = 2;
  look.shadowOpacity = 80;
  look.shadowColor = Rgb(0, 0, 0);
  s.fontSizeFraction = 0.042;
}

void NewsroomChanges(CaptionStyle& s) {
  TitleText& look = s.look;
  look.align = TextAlign::Left;
  look.backgroundColor = Rgb(16, 16, 16, Alpha(217));
  look.backgroundRadius = 0;
  look.paddingLeft = 32;
  look.paddingRight = 32;
  look.paddingTop = 16;
  look.paddingBottom = 16;
  s.fontSizeFraction = 0.04;
  s.placement.heightFraction = 0.14;
}

void BoldSocialChanges(CaptionStyle& s) {
  TitleText& look = s.look;
  look.bold = true;
  look.backgroundColor = Rgb(0, 0, 0, Alpha(230));
  look.backgroundRadius = 16;
  look.paddingLeft = 28;
  look.paddingRight = 28;
  look.paddingTop = 16;
  look.paddingBottom = 16;
  s.fontSizeFraction = 0.062;
  s.placement.marginFraction = 0.3;
  s.placement.heightFraction = 0.16;
}

void MinimalChanges(CaptionStyle& s) {
  TitleText& look = s.look;
  look.backgroundEnabled = false;
  look.shadowEnabled = true;
  look.shadowOffsetX = 0;
  look.shadowOffsetY = 2;
  look.shadowBlur = 10;
  look.shadowOpacity = 70;
  look.shadowColor = Rgb(0, 0, 0);
  s.fontSizeFraction = 0.034;
}

void SpokenChanges(CaptionStyle& s) {
  s.highlight.enabled = true;
  s.highlight.spokenScale = 1;
  s.highlight.comingOpacity = 1;
}

void SpokenPopChanges(CaptionStyle& s) {
  s.window = CaptionWindow::Word;
  s.highlight.enabled = true;
  s.highlight.spokenScale = 1.12;
  TitleAnimation& animation = s.look.animation;
  animation.enabled = true;
  animation.preset = TitleAnimationType::WordPop;
  animation.unit = TitleUnit::Word;
  animation.motion.unitDuration = kTicks120Ms;
  s.placement.marginFraction = 0.36;
  s.placement.heightFraction = 0.18;
}

void LinePulseChanges(CaptionStyle& s) {
  s.look.bold = true;
  s.highlight.enabled = true;
  s.highlight.spokenScale = 1.08;
  s.highlight.comingOpacity = 0.55;
}

void UpperRunChanges(CaptionStyle& s) {
  s.window = CaptionWindow::Run;
  s.runWords = 4;
  s.textCase = CaptionCasing::Uppercase;
  s.highlight.enabled = true;
  s.highlight.spokenScale = 1;
  s.highlight.comingOpacity = 0.35;
  s.look.bold = true;
  TitleAnimation& animation = s.look.animation;
  animation.enabled = true;
  animation.preset = TitleAnimationType::RevealByUnit;
  animation.unit = TitleUnit::Word;
  animation.motion.unitDuration = kTicks80Ms;
}

void ClearChanges(CaptionStyle& s) {
  s.look.bold = true;
  s.fontSizeFraction = 0.045;
}

void QuietPanelChanges(CaptionStyle& s) {
  TitleText& look = s.look;
  look.backgroundEnabled = true;
  look.backgroundColor = Rgb(28, 34, 43, Alpha(217));
  look.backgroundRadius = 18;
  look.animation.enabled = true;
  look.animation.preset = TitleAnimationType::RevealByUnit;
  look.animation.unit = TitleUnit::Line;
  look.animation.entranceDuration = kTicks160Ms;
}

void EditorialChanges(CaptionStyle& s) {
  TitleText& look = s.look;
  look.fontFamily = u"Georgia";
  look.fill = Rgb(255, 244, 222);
  look.tracking = 1.2;
  look.strokeWidth = 2;
}

void SignalChanges(CaptionStyle& s) {
  s.look.bold = true;
  s.look.fill = Rgb(255, 230, 109);
  s.fontSizeFraction = 0.054;
}

// Shared by the stable-line looks that differ only in the spoken colour and scale.
void SpokenEmphasis(CaptionStyle& s, crl::Color spokenFill, double spokenScale) {
  s.highlight.enabled = true;
  s.look.bold = true;
  s.highlight.spokenFill = spokenFill;
  s.highlight.spokenScale = spokenScale;
}

void WordFocusChanges(CaptionStyle& s) {
  SpokenEmphasis(s, Rgb(102, 230, 255), 1);
}

void SoftPulseChanges(CaptionStyle& s) {
  SpokenEmphasis(s, Rgb(171, 239, 175), 1.06);
}

void InkLabelChanges(CaptionStyle& s) {
  TitleText& look = s.look;
  look.fill = Rgb(20, 32, 43);
  look.backgroundColor = Rgb(246, 239, 216);
  look.backgroundRadius = 4;
  look.shadowEnabled = false;
  look.strokeEnabled = false;
  look.bold = true;
  // The preset stays none: the line enters through the motion channels alone.
  look.animation.enabled = true;
  look.animation.unit = TitleUnit::Line;
  look.animation.entranceDuration = kTicks160Ms;
  look.animation.motion.offsetY = 0.012;
  look.animation.motion.ease = TitleEase::OutCubic;
}

void StudioChanges(CaptionStyle& s) {
  s.look.backgroundColor = Rgb(24, 37, 50, Alpha(235));
  s.placement.anchor = CaptionAnchor::LowerThird;
}

void VioletLineChanges(CaptionStyle& s) {
  SpokenEmphasis(s, Rgb(216, 182, 255), 1);
}

void WordStepChanges(CaptionStyle& s) {
  s.look.backgroundEnabled = false;
  s.look.strokeEnabled = true;
  s.look.strokeWidth = 5;
  s.highlight.spokenScale = 1;
  s.highlight.spokenFill = Rgb(255, 230, 109);
}

void RunningLineChanges(CaptionStyle& s) {
  s.highlight.spokenFill = Rgb(126, 232, 226);
  s.runWords = 3;
}

void WarmVoiceChanges(CaptionStyle& s) {
  SpokenEmphasis(s, Rgb(255, 208, 144), 1);
  s.look.backgroundColor = Rgb(32, 29, 36, Alpha(237));
  s.look.backgroundRadius = 18;
}

using P = CaptionStylePreset;

constexpr CaptionStylePresetEntry kPresets[] = {
    {P::Broadcast, u"Broadcast", u"White on a plate, bottom center inside title safe.", false,
     P::Broadcast, nullptr},
    {P::OpenCaption, u"Open Caption", u"No plate. An outline and a shadow carry the contrast.",
     false, P::Broadcast, OpenCaptionChanges},
    {P::Newsroom, u"Newsroom", u"Left aligned on one square plate, in the lower third.", false,
     P::Broadcast, NewsroomChanges},
    {P::BoldSocial, u"Bold Social", u"Large and heavy, high on the frame, on an opaque plate.",
     false, P::Broadcast, BoldSocialChanges},
    {P::Minimal, u"Minimal", u"Small, no plate, one soft shadow.", false, P::Broadcast,
     MinimalChanges},
    {P::Spoken, u"Spoken", u"Spoken Word on, in the Bold Social placement.", true, P::BoldSocial,
     SpokenChanges},
    {P::SpokenPop, u"Spoken Pop", u"Window Word, Word Pop motion.", true, P::BoldSocial,
     SpokenPopChanges},
    {P::LinePulse, u"Line Pulse", u"The spoken word grows a little. Words to come sit dimmed.",
     false, P::Broadcast, LinePulseChanges},
    {P::UpperRun, u"Upper Run", u"A run of four words in uppercase, each fading in.", true,
     P::OpenCaption, UpperRunChanges},
    {P::Clear, u"Clear", u"White type with a firm outline, bottom centered.", true, P::OpenCaption,
     ClearChanges},
    {P::QuietPanel, u"Quiet Panel", u"A soft dark plate with a brief entrance.", true, P::Broadcast,
     QuietPanelChanges},
    {P::Editorial, u"Editorial", u"Warm serif lettering with generous spacing.", true,
     P::OpenCaption, EditorialChanges},
    {P::Signal, u"Signal", u"Bold yellow type with a dark outline.", true, P::OpenCaption,
     SignalChanges},
    {P::WordFocus, u"Word Focus", u"A stable line with a cyan speaking word.", true, P::OpenCaption,
     WordFocusChanges},
    {P::SoftPulse, u"Soft Pulse", u"A stable line with restrained spoken-word emphasis.", true,
     P::OpenCaption, SoftPulseChanges},
    {P::InkLabel, u"Ink Label", u"Dark lettering on a pale plate.", true, P::Broadcast,
     InkLabelChanges},
    {P::Studio, u"Studio", u"Left-aligned white lettering on a dark panel.", true, P::Newsroom,
     StudioChanges},
    {P::VioletLine, u"Violet Line", u"A stable line with violet spoken-word emphasis.", true,
     P::OpenCaption, VioletLineChanges},
    {P::WordStep, u"Word Step", u"One outlined word at a time.", true, P::SpokenPop,
     WordStepChanges},
    {P::RunningLine, u"Running Line", u"A short uppercase running phrase.", true, P::UpperRun,
     RunningLineChanges},
    {P::WarmVoice, u"Warm Voice", u"Warm spoken-word emphasis on a dark plate.", true, P::Broadcast,
     WarmVoiceChanges},
};

static_assert(std::size(kPresets) == kCaptionStylePresetCount);

const CaptionStylePresetEntry* FindPreset(CaptionStylePreset preset) {
  for (const CaptionStylePresetEntry& entry : kPresets) {
    if (entry.preset == preset) return &entry;
  }
  return nullptr;
}

}  // namespace

std::span<const CaptionStylePresetEntry> CaptionStylePresetTable() {
  return kPresets;
}

CaptionStyle MakeCaptionStylePreset(CaptionStylePreset preset) {
  const CaptionStylePresetEntry* entry = FindPreset(preset);
  if (entry == nullptr) entry = &kPresets[0];
  // Parents always come earlier in the table, so the chain ends at a preset without one.
  if (entry->hasParent) {
    CaptionStyle style = MakeCaptionStylePreset(entry->parent);
    style.name = std::u16string(entry->name);
    entry->applyChanges(style);
    return style;
  }
  CaptionStyle style;
  style.builtIn = true;
  style.name = std::u16string(entry->name);
  style.look = MakeTitleText(TitlePreset::Subtitle, 1920, 1080, std::u16string());
  if (entry->applyChanges != nullptr) entry->applyChanges(style);
  return style;
}

const CaptionStyle& DefaultCaptionStyle() {
  static const CaptionStyle style = MakeCaptionStylePreset(CaptionStylePreset::Broadcast);
  return style;
}

std::u16string_view CaptionStylePresetName(CaptionStylePreset preset) {
  const CaptionStylePresetEntry* entry = FindPreset(preset);
  return entry != nullptr ? entry->name : kPresets[0].name;
}

std::u16string_view CaptionStylePresetDescription(CaptionStylePreset preset) {
  const CaptionStylePresetEntry* entry = FindPreset(preset);
  return entry != nullptr ? entry->description : std::u16string_view();
}

int ClampCaptionWordCount(int words) {
  return std::clamp(words, 2, 8);
}

void NormalizeCaptionStyle(CaptionStyle* style) {
  if (style == nullptr) return;
  style->runWords = ClampCaptionWordCount(style->runWords);
  TitleAnimation& animation = style->look.animation;
  if (animation.preset == TitleAnimationType::Marquee) {
    animation.preset = TitleAnimationType::Still;
    animation.enabled = false;
  }
}

bool CaptionStyleIsAnimated(const CaptionStyle& style) {
  if (style.highlight.enabled) return true;
  // A window number outside the table is shown and written as a line, so it is read as one.
  if (style.window == CaptionWindow::Word || style.window == CaptionWindow::Run) return true;
  const TitleAnimation& animation = style.look.animation;
  if (!animation.enabled) return false;
  return TitleAnimationIsPerUnit(animation.preset) ||
         (animation.preset == TitleAnimationType::Still && animation.HasActiveProgram());
}

}  // namespace rhv::project
