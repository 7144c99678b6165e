#include "project/captions/caption_effect_params.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "catalog/caption_styles/caption_style_presets.h"
#include "catalog/effects/make_effect.h"
#include "platform/time/rational.h"

namespace rhv::project {
namespace {

constexpr std::array<std::u16string_view, 4> kAlignmentChoices{u"Left", u"Center", u"Right",
                                                               u"Justify"};
constexpr std::array<std::u16string_view, 3> kVerticalAlignmentChoices{u"Top", u"Middle",
                                                                       u"Bottom"};
constexpr std::array<std::u16string_view, 3> kBackgroundFitChoices{u"Box", u"Text", u"Lines"};
constexpr std::array<std::u16string_view, 4> kAnchorChoices{u"Bottom Center", u"Top Center",
                                                            u"Lower Left", u"Custom"};
constexpr std::array<std::u16string_view, 3> kDisplayChoices{u"Line", u"Word", u"Rolling Words"};
constexpr std::array<std::u16string_view, 4> kTextCaseChoices{u"As Written", u"Uppercase",
                                                              u"Title Case", u"Lowercase"};

double Seconds(std::int64_t ticks) {
  return static_cast<double>(ticks) / static_cast<double>(crl::kTicksPerSecond);
}

class ParamListBuilder {
 public:
  void Number(std::u16string_view name, double value, double minimum, double maximum) {
    EffectParam param;
    param.name = std::u16string(name);
    param.kind = EffectParamKind::Number;
    param.value = Curve(value);
    param.defaultValue = value;
    param.minimum = minimum;
    param.maximum = maximum;
    // Every caption control moves in the same number of steps across its range.
    param.step = (maximum - minimum) / 500.0;
    params_.push_back(std::move(param));
  }

  void Toggle(std::u16string_view name, bool on) {
    Number(name, on ? 1.0 : 0.0, 0.0, 1.0);
    params_.back().toggle = true;
  }

  template <typename Enum, std::size_t N>
  void Choice(std::u16string_view name, const std::array<std::u16string_view, N>& options,
              Enum value) {
    EffectParam param;
    param.name = std::u16string(name);
    param.kind = EffectParamKind::Choice;
    const auto number = static_cast<double>(static_cast<std::underlying_type_t<Enum>>(value));
    param.value = Curve(number);
    param.defaultValue = number;
    param.minimum = 0.0;
    param.maximum = static_cast<double>(N - 1);
    param.step = 0.0;
    for (std::u16string_view option : options)
      param.options.emplace_back(option);
    params_.push_back(std::move(param));
  }

  void Color(std::u16string_view prefix, const crl::Color& color) {
    const std::u16string base = std::u16string(prefix) + u"/";
    Number(base + u"Red", color.r, 0.0, 1.0);
    Number(base + u"Green", color.g, 0.0, 1.0);
    Number(base + u"Blue", color.b, 0.0, 1.0);
    Number(base + u"Alpha", color.a, 0.0, 1.0);
  }

  void Reference(std::u16string_view name, std::uint64_t reference) {
    EffectParam param;
    param.name = std::u16string(name);
    param.kind = EffectParamKind::Reference;
    param.reference = reference;
    params_.push_back(std::move(param));
  }

  void Text(std::u16string_view name, std::u16string text) {
    EffectParam param;
    param.name = std::u16string(name);
    param.kind = EffectParamKind::Text;
    param.text = std::move(text);
    params_.push_back(std::move(param));
  }

  void Animation(std::u16string_view name, const TitleAnimation& animation) {
    EffectParam param;
    param.name = std::u16string(name);
    param.kind = EffectParamKind::Animation;
    param.animation = std::make_shared<const TitleAnimation>(animation);
    params_.push_back(std::move(param));
  }

  std::vector<EffectParam> Take() { return std::move(params_); }

 private:
  std::vector<EffectParam> params_;
};

const std::vector<EffectParam>& DefaultCaptionParameters() {
  // A function-local static: built once, and safe when two threads ask for it together.
  static const std::vector<EffectParam> defaults = DescribeCaptionStyleParameters(
      MakeCaptionStylePreset(CaptionStylePreset::Broadcast), TranscriptRules{});
  return defaults;
}

std::vector<EffectParam> BuildCaptionEffectDefaults(EffectType /*type*/) {
  return DefaultCaptionParameters();
}

}  // namespace

std::vector<EffectParam> DescribeCaptionStyleParameters(const CaptionStyle& style,
                                                        const TranscriptRules& rules) {
  const TitleText& look = style.look;
  const CaptionPlacement& placement = style.placement;
  const CaptionHighlight& highlight = style.highlight;
  ParamListBuilder list;
  // CaptionStyleFromEffect expects exactly this order; it falls back to a name search only
  // for lists that were reordered or damaged.
  list.Reference(u"Source Track", 0);
  list.Text(u"Font", look.fontFamily);
  list.Reference(u"Font Media", look.fontMediaId);
  list.Number(u"Size", style.fontSizeFraction * 100.0, 0.1, 100.0);
  list.Number(u"Opacity", style.opacity, 0.0, 100.0);
  list.Toggle(u"Bold", look.bold);
  list.Toggle(u"Italic", look.italic);
  list.Number(u"Tracking", look.tracking, -1000.0, 1000.0);
  list.Number(u"Line Height", look.lineHeight, 0.1, 10.0);
  list.Toggle(u"Word Wrap", look.wordWrap);
  list.Choice(u"Alignment", kAlignmentChoices, look.align);
  list.Choice(u"Vertical Alignment", kVerticalAlignmentChoices, look.verticalAlign);
  list.Number(u"Padding Left", look.paddingLeft, 0.0, 1000.0);
  list.Number(u"Padding Top", look.paddingTop, 0.0, 1000.0);
  list.Number(u"Padding Right", look.paddingRight, 0.0, 1000.0);
  list.Number(u"Padding Bottom", look.paddingBottom, 0.0, 1000.0);
  list.Color(u"Fill", look.fill);
  list.Toggle(u"Outline", look.strokeEnabled);
  list.Number(u"Outline Width", look.strokeWidth, 0.0, 1000.0);
  list.Color(u"Outline Color", look.strokeColor);
  list.Toggle(u"Shadow", look.shadowEnabled);
  list.Number(u"Shadow X", look.shadowOffsetX, -2000.0, 2000.0);
  list.Number(u"Shadow Y", look.shadowOffsetY, -2000.0, 2000.0);
  list.Number(u"Shadow Blur", look.shadowBlur, 0.0, 1000.0);
  list.Number(u"Shadow Opacity", look.shadowOpacity, 0.0, 100.0);
  list.Color(u"Shadow Color", look.shadowColor);
  list.Toggle(u"Background", look.backgroundEnabled);
  list.Color(u"Background Color", look.backgroundColor);
  list.Number(u"Corner Radius", look.backgroundRadius, 0.0, 1000.0);
  list.Choice(u"Background Fit", kBackgroundFitChoices, look.backgroundFit);
  list.Choice(u"Anchor", kAnchorChoices, placement.anchor);
  list.Number(u"Margin", placement.marginFraction * 100.0, 0.0, 50.0);
  list.Number(u"Side Margin", placement.sideMarginFraction * 100.0, -100.0, 50.0);
  list.Number(u"Width", placement.widthFraction * 100.0, 0.0, 100.0);
  list.Number(u"Height", placement.heightFraction * 100.0, 0.0, 100.0);
  list.Number(u"Position X", placement.customX * 100.0, -100.0, 200.0);
  list.Number(u"Position Y", placement.customY * 100.0, -100.0, 200.0);
  list.Toggle(u"Highlight Active Word", highlight.enabled);
  list.Color(u"Active Word Color", highlight.spokenFill);
  list.Color(u"Previous Word Color", highlight.saidFill);
  list.Number(u"Future Word Opacity", highlight.comingOpacity * 100.0, 0.0, 100.0);
  list.Number(u"Active Word Scale", highlight.spokenScale * 100.0, 1.0, 400.0);
  list.Number(
      u"Highlight Attack",
      static_cast<double>(highlight.attack) * 1000.0 / static_cast<double>(crl::kTicksPerSecond),
      0.0, 10000.0);
  list.Choice(u"Display", kDisplayChoices, style.window);
  list.Number(u"Rolling Words", style.runWords, 2.0, 8.0);
  list.Choice(u"Text Case", kTextCaseChoices, style.textCase);
  list.Animation(u"Animation", look.animation);
  list.Number(u"Characters Per Line", rules.charsPerLine, 1.0, 1000.0);
  list.Number(u"Lines", rules.maxLines, 1.0, 100.0);
  list.Number(u"Minimum Cue Duration", Seconds(rules.minDuration), 0.0, 60.0);
  list.Number(u"Maximum Cue Duration", Seconds(rules.maxDuration), 0.01, 600.0);
  list.Number(u"Minimum Cue Gap", Seconds(rules.minGap), 0.0, 60.0);
  list.Number(u"Reading Speed", rules.charsPerSecond, 1.0, 1000.0);
  return list.Take();
}

std::vector<EffectParam> CaptionEffectParameters(const CaptionStyle& style,
                                                 const TranscriptRules& rules) {
  std::vector<EffectParam> params = DescribeCaptionStyleParameters(style, rules);
  const std::vector<EffectParam>& defaults = DefaultCaptionParameters();
  for (std::size_t i = 0; i < params.size() && i < defaults.size(); ++i)
    params[i].defaultValue = defaults[i].defaultValue;
  return params;
}

std::uint64_t CaptionSourceTrack(const Effect& effect) {
  if (effect.type != kCaptionsEffectType) return 0;
  const EffectParam* source = effect.FindParam(u"Source Track");
  return source != nullptr ? source->reference : 0;
}

bool RegisterCaptionEffectDefaults() {
  return RegisterEffectDefaults(kCaptionsEffectType, kCaptionsEffectType,
                                &BuildCaptionEffectDefaults);
}

}  // namespace rhv::project
