#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "catalog/gradients/ready_made_gradients.h"
#include "project/records/effect.h"
#include "project/records/gradient.h"

namespace rhv::project {

// The constructors every catalogue builds parameters with. Each returns a complete record whose
// value is a constant equal to its default; fields not named keep the record's fresh values.

EffectParam MakeNumberParam(std::u16string_view name, double defaultValue, double minimum,
                            double maximum, double step, bool percent, bool angle);
EffectParam MakeUnitParam(std::u16string_view name, double defaultValue, double minimum,
                          double maximum, double step, std::u16string_view unit, bool logarithmic);
// 0..360, step 0.5, angle and hue.
EffectParam MakeHueParam(std::u16string_view name, double defaultValue);
// An on/off number 0..1; the step stays at the fresh 0.01.
EffectParam MakeToggleParam(std::u16string_view name, bool on);
// 0..n-1 (0 for an empty list), step 1.
EffectParam MakeChoiceParam(std::u16string_view name, std::span<const std::u16string_view> choices,
                            int defaultIndex);
EffectParam MakeGradientParam(std::u16string_view name, Gradient gradient);
// "Mix": 100, 0..100, step 0.4, percent.
EffectParam MakeMixParam();
// "Name" followed by a number alone: 0..100, step 0.4, percent.
EffectParam MakePercentParam(std::u16string_view name, double defaultValue);

// "Normal" ... "Subtract", in blend-mode order.
std::span<const std::u16string_view> BlendModeChoices();
// "Position", "Luminance", "Pattern".
std::span<const std::u16string_view> RampSourceChoices();
// "Linear", "Smooth", "Ease Out", "Ease In", "Anticipate", "Overshoot".
std::span<const std::u16string_view> EasingChoices();

// Appends "Blend Mode" (choice) and "Opacity" (0..100, step 0.4, percent).
void AddBlendAndOpacityParams(std::vector<EffectParam>& params, int blendModeIndex, double opacity);
// Appends "Ramp Source" (choice) and "Gradient".
void AddRampParams(std::vector<EffectParam>& params, int rampSourceIndex, Gradient gradient);

// ---------------------------------------------------------------------------------------------
// Parameter lists as data. A family's defaults are an array of specs turned into parameters by
// BuildEffectParams, so tests can walk the same rows the effects are built from.

enum class ParamSpecKind : std::uint8_t {
  Number,
  Hue,
  Toggle,
  Choice,
  Mix,
  Gradient,
};

enum class DefaultGradient : std::uint8_t {
  None,
  SolidBlack,
  SolidWhite,
  BlackToWhite,
  FadeOrange,
  FadeBlack,
};

inline constexpr std::uint8_t kParamPercent = 1;
inline constexpr std::uint8_t kParamAngle = 2;
inline constexpr std::uint8_t kParamLogarithmic = 4;
// Short forms for the catalogue tables, whose rows these flags would otherwise push past a line.
inline constexpr std::uint8_t kPct = kParamPercent;
inline constexpr std::uint8_t kAngle = kParamAngle;
// The choice whose value the applies-to-choice masks of the other parameters refer to.
inline constexpr std::uint8_t kParamGating = 8;
// A hue angle that gets a hue control, whatever its range.
inline constexpr std::uint8_t kParamHue = 16;

struct EffectParamSpec {
  ParamSpecKind kind = ParamSpecKind::Number;
  std::u16string_view name;
  double defaultValue = 0.0;  // a choice's default index; a toggle's 0 or 1
  double minimum = 0.0;
  double maximum = 0.0;
  double step = 0.0;
  std::uint8_t flags = 0;
  std::u16string_view unit;
  std::span<const std::u16string_view> choices;
  DefaultGradient gradient = DefaultGradient::None;
  // 0 = always applies; bit v = applies while the gating choice has value v.
  std::uint64_t appliesToChoiceMask = 0;
};

constexpr EffectParamSpec NumberSpec(std::u16string_view name, double defaultValue, double minimum,
                                     double maximum, double step, std::uint8_t flags = 0,
                                     std::u16string_view unit = {}, std::uint64_t mask = 0) {
  return {ParamSpecKind::Number, name, defaultValue, minimum, maximum, step, flags, unit, {},
          DefaultGradient::None, mask};
}
constexpr EffectParamSpec PercentSpec(std::u16string_view name, double defaultValue,
                                      std::uint64_t mask = 0) {
  return NumberSpec(name, defaultValue, 0.0, 100.0, 0.4, kParamPercent, {}, mask);
}
constexpr EffectParamSpec HueSpec(std::u16string_view name, double defaultValue) {
  return {ParamSpecKind::Hue,
          name,
          defaultValue,
          0.0,
          360.0,
          0.5,
          static_cast<std::uint8_t>(kParamAngle | kParamHue),
          {},
          {},
          DefaultGradient::None,
          0};
}
constexpr EffectParamSpec ToggleSpec(std::u16string_view name, bool on) {
  return {ParamSpecKind::Toggle, name, on ? 1.0 : 0.0, 0.0, 1.0, 0.01, 0, {}, {},
          DefaultGradient::None, 0};
}
constexpr EffectParamSpec ChoiceSpec(std::u16string_view name,
                                     std::span<const std::u16string_view> choices, int defaultIndex,
                                     std::uint8_t flags = 0, std::uint64_t mask = 0) {
  return {ParamSpecKind::Choice,
          name,
          static_cast<double>(defaultIndex),
          0.0,
          choices.empty() ? 0.0 : static_cast<double>(choices.size() - 1),
          1.0,
          flags,
          {},
          choices,
          DefaultGradient::None,
          mask};
}
constexpr EffectParamSpec MixSpec() {
  return {ParamSpecKind::Mix,    u"Mix", 100.0, 0.0, 100.0, 0.4, kParamPercent, {}, {},
          DefaultGradient::None, 0};
}
constexpr EffectParamSpec GradientSpec(std::u16string_view name, DefaultGradient gradient,
                                       std::uint64_t mask = 0) {
  return {ParamSpecKind::Gradient, name, 0.0, 0.0, 1.0, 0.01, 0, {}, {}, gradient, mask};
}

Gradient MakeDefaultGradient(DefaultGradient gradient);
EffectParam BuildEffectParam(const EffectParamSpec& spec);
std::vector<EffectParam> BuildEffectParams(std::span<const EffectParamSpec> specs);

}  // namespace rhv::project
