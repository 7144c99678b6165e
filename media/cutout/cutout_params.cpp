#include "media/cutout/cutout_params.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "catalog/effects/effect_judgements.h"
#include "catalog/gradients/gradient_model.h"

namespace rhv::media {
namespace {

// A value that is not a number reads as a missing one, so it can reach neither the matte's
// thresholds nor an integer conversion.
double ValueAt(const rhv::project::Effect& effect, std::u16string_view name, std::int64_t tick) {
  const double value = rhv::project::EffectParamValueAt(effect, name, tick);
  return std::isfinite(value) ? value : 0.0;
}

float Fraction(double value, double low, double high) {
  return static_cast<float>(std::clamp(value, low, high) / 100.0);
}

// The nearest integer, halves away from zero, limited to the 32-bit range.
std::int32_t Nearest(double value) {
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::round(std::clamp(value, kLow, kHigh)));
}

}  // namespace

CutoutParams ReadCutoutParams(const rhv::project::Effect& effect, std::int64_t tick,
                              bool viewAllowed) {
  CutoutParams params;
  params.threshold = Fraction(ValueAt(effect, u"Threshold", tick), 0, 100);
  params.feather = Fraction(ValueAt(effect, u"Feather", tick), 0, 100);
  params.choke = Fraction(ValueAt(effect, u"Choke", tick), -100, 100);
  params.invert = ValueAt(effect, u"Invert", tick) >= 0.5;
  params.mix = Fraction(ValueAt(effect, u"Mix", tick), 0, 100);
  params.view = viewAllowed ? Nearest(ValueAt(effect, u"View", tick)) : 0;
  params.fill = Nearest(ValueAt(effect, u"Fill", tick));
  if (const rhv::project::EffectParam* fillColor = effect.FindParam(u"Fill Color")) {
    const std::array<double, 4> color = rhv::project::GradientParamColorAt(*fillColor, tick, 0.5);
    params.fillRed = static_cast<float>(color[0]);
    params.fillGreen = static_cast<float>(color[1]);
    params.fillBlue = static_cast<float>(color[2]);
  }
  return params;
}

}  // namespace rhv::media
