#include "catalog/effects/effect_param_builders.h"

#include <array>
#include <string>
#include <utility>

namespace rhv::project {
namespace {

constexpr std::array<std::u16string_view, 14> kBlendModeChoices{
    u"Normal",     u"Multiply",    u"Screen",     u"Overlay",    u"Darken",
    u"Lighten",    u"Color Dodge", u"Color Burn", u"Hard Light", u"Soft Light",
    u"Difference", u"Exclusion",   u"Add",        u"Subtract"};
constexpr std::array<std::u16string_view, 3> kRampSourceChoices{u"Position", u"Luminance",
                                                                u"Pattern"};
constexpr std::array<std::u16string_view, 6> kEasingChoices{
    u"Linear", u"Smooth", u"Ease Out", u"Ease In", u"Anticipate", u"Overshoot"};

}  // namespace

EffectParam MakeNumberParam(std::u16string_view name, double defaultValue, double minimum,
                            double maximum, double step, bool percent, bool angle) {
  EffectParam param;
  param.name = std::u16string(name);
  param.kind = EffectParamKind::Number;
  param.value = Curve(defaultValue);
  param.minimum = minimum;
  param.maximum = maximum;
  param.defaultValue = defaultValue;
  param.step = step;
  param.percent = percent;
  param.degrees = angle;
  return param;
}

EffectParam MakeUnitParam(std::u16string_view name, double defaultValue, double minimum,
                          double maximum, double step, std::u16string_view unit, bool logarithmic) {
  EffectParam param = MakeNumberParam(name, defaultValue, minimum, maximum, step, false, false);
  param.unit = std::u16string(unit);
  param.logarithmic = logarithmic;
  return param;
}

EffectParam MakeHueParam(std::u16string_view name, double defaultValue) {
  EffectParam param = MakeNumberParam(name, defaultValue, 0.0, 360.0, 0.5, false, true);
  param.hue = true;
  return param;
}

EffectParam MakeToggleParam(std::u16string_view name, bool on) {
  EffectParam param;
  param.name = std::u16string(name);
  param.kind = EffectParamKind::Number;
  param.toggle = true;
  param.minimum = 0.0;
  param.maximum = 1.0;
  param.defaultValue = on ? 1.0 : 0.0;
  param.value = Curve(param.defaultValue);
  return param;
}

EffectParam MakeChoiceParam(std::u16string_view name, std::span<const std::u16string_view> choices,
                            int defaultIndex) {
  EffectParam param;
  param.name = std::u16string(name);
  param.kind = EffectParamKind::Choice;
  param.minimum = 0.0;
  param.maximum = choices.empty() ? 0.0 : static_cast<double>(choices.size() - 1);
  param.step = 1.0;
  param.defaultValue = static_cast<double>(defaultIndex);
  param.value = Curve(param.defaultValue);
  param.options.reserve(choices.size());
  for (std::u16string_view choice : choices)
    param.options.emplace_back(choice);
  return param;
}

EffectParam MakeGradientParam(std::u16string_view name, Gradient gradient) {
  EffectParam param;
  param.name = std::u16string(name);
  param.kind = EffectParamKind::Gradient;
  param.gradient = std::move(gradient);
  return param;
}

EffectParam MakeMixParam() {
  return MakeNumberParam(u"Mix", 100.0, 0.0, 100.0, 0.4, true, false);
}

EffectParam MakePercentParam(std::u16string_view name, double defaultValue) {
  return MakeNumberParam(name, defaultValue, 0.0, 100.0, 0.4, true, false);
}

std::span<const std::u16string_view> BlendModeChoices() {
  return kBlendModeChoices;
}
std::span<const std::u16string_view> RampSourceChoices() {
  return kRampSourceChoices;
}
std::span<const std::u16string_view> EasingChoices() {
  return kEasingChoices;
}

void AddBlendAndOpacityParams(std::vector<EffectParam>& params, int blendModeIndex,
                              double opacity) {
  params.push_back(MakeChoiceParam(u"Blend Mode", BlendModeChoices(), blendModeIndex));
  params.push_back(MakeNumberParam(u"Opacity", opacity, 0.0, 100.0, 0.4, true, false));
}

void AddRampParams(std::vector<EffectParam>& params, int rampSourceIndex, Gradient gradient) {
  params.push_back(MakeChoiceParam(u"Ramp Source", RampSourceChoices(), rampSourceIndex));
  params.push_back(MakeGradientParam(u"Gradient", std::move(gradient)));
}

Gradient MakeDefaultGradient(DefaultGradient gradient) {
  switch (gradient) {
    case DefaultGradient::SolidBlack:
      return MakeSolidGradient(0.0, 0.0, 0.0);
    case DefaultGradient::SolidWhite:
      return MakeSolidGradient(1.0, 1.0, 1.0);
    case DefaultGradient::BlackToWhite:
      return MakeBlackToWhiteGradient();
    case DefaultGradient::FadeOrange:
      return MakeFadeGradient(1.0, 0.45, 0.15);
    case DefaultGradient::FadeBlack:
      return MakeBlackFadeGradient();
    case DefaultGradient::None:
      break;
  }
  return Gradient{};
}

namespace {

EffectParam BuildParamOfKind(const EffectParamSpec& spec) {
  const bool percent = (spec.flags & kParamPercent) != 0;
  const bool angle = (spec.flags & kParamAngle) != 0;
  const bool logarithmic = (spec.flags & kParamLogarithmic) != 0;
  switch (spec.kind) {
    case ParamSpecKind::Hue:
      return MakeHueParam(spec.name, spec.defaultValue);
    case ParamSpecKind::Toggle:
      return MakeToggleParam(spec.name, spec.defaultValue >= 0.5);
    case ParamSpecKind::Choice:
      return MakeChoiceParam(spec.name, spec.choices, static_cast<int>(spec.defaultValue));
    case ParamSpecKind::Mix:
      return MakeMixParam();
    case ParamSpecKind::Gradient:
      return MakeGradientParam(spec.name, MakeDefaultGradient(spec.gradient));
    case ParamSpecKind::Number:
      break;
  }
  if (!spec.unit.empty()) {
    return MakeUnitParam(spec.name, spec.defaultValue, spec.minimum, spec.maximum, spec.step,
                         spec.unit, logarithmic);
  }
  EffectParam param = MakeNumberParam(spec.name, spec.defaultValue, spec.minimum, spec.maximum,
                                      spec.step, percent, angle);
  param.logarithmic = logarithmic;
  return param;
}

}  // namespace

EffectParam BuildEffectParam(const EffectParamSpec& spec) {
  EffectParam param = BuildParamOfKind(spec);
  param.appliesToChoiceMask = spec.appliesToChoiceMask;
  param.gating = (spec.flags & kParamGating) != 0;
  if ((spec.flags & kParamHue) != 0) param.hue = true;
  return param;
}

std::vector<EffectParam> BuildEffectParams(std::span<const EffectParamSpec> specs) {
  std::vector<EffectParam> params;
  params.reserve(specs.size());
  for (const EffectParamSpec& spec : specs)
    params.push_back(BuildEffectParam(spec));
  return params;
}

}  // namespace rhv::project
