#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/caption_styles/caption_style_presets.h"
#include "platform/time/rational.h"
#include "project/captions/caption_effect_params.h"

namespace rhv::project {
namespace {

// Ranges in the file are not trusted, so a clamped value can still lie far outside what the
// integer fields hold; the conversions pin it to the nearest end instead of overflowing.
std::int64_t RoundToTicks(double value) {
  const double rounded = std::round(value);
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (rounded >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
  if (rounded < -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

std::int32_t RoundToInt32(double value) {
  const double rounded = std::round(value);
  if (rounded >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (rounded <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(rounded);
}

// Walks the number and choice parameters in list order. The parameter at the expected index is
// taken when its name matches, so a list in the built order costs no search; any other list
// is searched by name.
class ParamReader {
 public:
  ParamReader(const Effect& effect, std::int64_t tick) : effect_(effect), tick_(tick) {}

  // The clamped value, or none when the parameter is missing or not finite at the tick.
  std::optional<double> Next(std::u16string_view name) {
    const std::size_t index = cursor_++;
    const EffectParam* param = nullptr;
    if (index < effect_.params.size() && effect_.params[index].name == name) {
      param = &effect_.params[index];
    } else {
      param = effect_.FindParam(name);
    }
    if (param == nullptr) return std::nullopt;
    double value = param->value.ValueAt(tick_);
    if (!std::isfinite(value)) return std::nullopt;
    if (value < param->minimum) value = param->minimum;
    if (value > param->maximum) value = param->maximum;
    return value;
  }

  void Skip() { ++cursor_; }

  void Percent(std::u16string_view name, double& field) {
    if (const std::optional<double> value = Next(name)) field = *value / 100.0;
  }

  void Plain(std::u16string_view name, double& field) {
    if (const std::optional<double> value = Next(name)) field = *value;
  }

  void Toggle(std::u16string_view name, bool& field) {
    if (const std::optional<double> value = Next(name)) field = *value >= 0.5;
  }

  void Integer(std::u16string_view name, std::int32_t& field) {
    if (const std::optional<double> value = Next(name)) field = RoundToInt32(*value);
  }

  template <typename Enum>
  void Choice(std::u16string_view name, Enum& field) {
    if (const std::optional<double> value = Next(name))
      field = static_cast<Enum>(RoundToInt32(*value));
  }

  void Seconds(std::u16string_view name, std::int64_t& ticks) {
    if (const std::optional<double> value = Next(name))
      ticks = RoundToTicks(*value * static_cast<double>(crl::kTicksPerSecond));
  }

  void Color(std::u16string_view prefix, crl::Color& color) {
    const std::u16string base = std::u16string(prefix) + u"/";
    Channel(base + u"Red", color.r);
    Channel(base + u"Green", color.g);
    Channel(base + u"Blue", color.b);
    Channel(base + u"Alpha", color.a);
  }

 private:
  void Channel(std::u16string_view name, float& channel) {
    if (const std::optional<double> value = Next(name)) channel = static_cast<float>(*value);
  }

  const Effect& effect_;
  std::int64_t tick_;
  // "Size" is the first number; the three before it are read by name only.
  std::size_t cursor_ = 3;
};

}  // namespace

CaptionStyleAndRules CaptionStyleFromEffect(const Effect& effect, std::int64_t clipTick) {
  // The record defaults are the values a missing parameter leaves in place.
  CaptionStyleAndRules result;
  CaptionStyle& style = result.style;
  TranscriptRules& rules = result.rules;
  TitleText& look = style.look;
  CaptionPlacement& placement = style.placement;
  CaptionHighlight& highlight = style.highlight;

  ParamReader read(effect, clipTick);
  read.Percent(u"Size", style.fontSizeFraction);
  read.Plain(u"Opacity", style.opacity);
  read.Toggle(u"Bold", look.bold);
  read.Toggle(u"Italic", look.italic);
  read.Plain(u"Tracking", look.tracking);
  read.Plain(u"Line Height", look.lineHeight);
  read.Toggle(u"Word Wrap", look.wordWrap);
  read.Choice(u"Alignment", look.align);
  read.Choice(u"Vertical Alignment", look.verticalAlign);
  read.Plain(u"Padding Left", look.paddingLeft);
  read.Plain(u"Padding Top", look.paddingTop);
  read.Plain(u"Padding Right", look.paddingRight);
  read.Plain(u"Padding Bottom", look.paddingBottom);
  read.Color(u"Fill", look.fill);
  read.Toggle(u"Outline", look.strokeEnabled);
  read.Plain(u"Outline Width", look.strokeWidth);
  read.Color(u"Outline Color", look.strokeColor);
  read.Toggle(u"Shadow", look.shadowEnabled);
  read.Plain(u"Shadow X", look.shadowOffsetX);
  read.Plain(u"Shadow Y", look.shadowOffsetY);
  read.Plain(u"Shadow Blur", look.shadowBlur);
  read.Plain(u"Shadow Opacity", look.shadowOpacity);
  read.Color(u"Shadow Color", look.shadowColor);
  read.Toggle(u"Background", look.backgroundEnabled);
  read.Color(u"Background Color", look.backgroundColor);
  read.Plain(u"Corner Radius", look.backgroundRadius);
  read.Choice(u"Background Fit", look.backgroundFit);
  read.Choice(u"Anchor", placement.anchor);
  read.Percent(u"Margin", placement.marginFraction);
  read.Percent(u"Side Margin", placement.sideMarginFraction);
  read.Percent(u"Width", placement.widthFraction);
  read.Percent(u"Height", placement.heightFraction);
  read.Percent(u"Position X", placement.customX);
  read.Percent(u"Position Y", placement.customY);
  read.Toggle(u"Highlight Active Word", highlight.enabled);
  read.Color(u"Active Word Color", highlight.spokenFill);
  read.Color(u"Previous Word Color", highlight.saidFill);
  read.Percent(u"Future Word Opacity", highlight.comingOpacity);
  read.Percent(u"Active Word Scale", highlight.spokenScale);
  if (const std::optional<double> ms = read.Next(u"Highlight Attack"))
    highlight.attack = RoundToTicks(*ms / (1000.0 / static_cast<double>(crl::kTicksPerSecond)));
  read.Choice(u"Display", style.window);
  read.Integer(u"Rolling Words", style.runWords);
  read.Choice(u"Text Case", style.textCase);
  read.Skip();  // "Animation" is no number
  read.Integer(u"Characters Per Line", rules.charsPerLine);
  read.Integer(u"Lines", rules.maxLines);
  read.Seconds(u"Minimum Cue Duration", rules.minDuration);
  read.Seconds(u"Maximum Cue Duration", rules.maxDuration);
  read.Seconds(u"Minimum Cue Gap", rules.minGap);
  read.Plain(u"Reading Speed", rules.charsPerSecond);
  // A cue can never be required to be shorter than its own minimum.
  if (rules.maxDuration < rules.minDuration) rules.maxDuration = rules.minDuration;

  if (const EffectParam* font = effect.FindParam(u"Font")) look.fontFamily = font->text;
  if (const EffectParam* media = effect.FindParam(u"Font Media"))
    look.fontMediaId = media->reference;
  if (const EffectParam* animation = effect.FindParam(u"Animation");
      animation != nullptr && animation->animation != nullptr) {
    look.animation = *animation->animation;
  }

  NormalizeCaptionStyle(&style);
  return result;
}

}  // namespace rhv::project
