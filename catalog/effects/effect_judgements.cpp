#include "catalog/effects/effect_judgements.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "catalog/effects/effect_types.h"
#include "catalog/gradients/gradient_model.h"

namespace rhv::project {
namespace {

constexpr double kEpsilon = 1e-9;

std::uint32_t Value(EffectType type) {
  return static_cast<std::uint32_t>(type);
}

Curve* FindByPath(Effect& effect, std::u16string_view path) {
  const std::size_t slash = path.find(u'/');
  if (!path.empty() && slash != std::u16string_view::npos &&
      FindEffectParam(effect.params, path) == nullptr) {
    EffectParam* param = FindEffectParam(effect.params, path.substr(0, slash));
    if (param == nullptr || param->kind != EffectParamKind::Gradient) return nullptr;
    return FindGradientCurve(param->gradient, path.substr(slash + 1));
  }
  EffectParam* param = FindEffectParam(effect.params, path);
  if (param == nullptr) return nullptr;
  if (param->kind != EffectParamKind::Number && param->kind != EffectParamKind::Choice)
    return nullptr;
  return &param->value;
}

bool IsZero(const Effect& effect, std::u16string_view name, std::int64_t tick) {
  const EffectParam* param = FindEffectParam(effect.params, name);
  return param != nullptr && std::fabs(param->value.ValueAt(tick)) <= kEpsilon;
}

bool AtDefaults(const Effect& effect, std::size_t count, std::int64_t tick) {
  if (effect.params.size() != count) return false;
  for (const EffectParam& param : effect.params) {
    if (param.kind == EffectParamKind::Gradient) return false;
    if (!(std::fabs(param.value.ValueAt(tick) - param.defaultValue) <= kEpsilon)) return false;
  }
  return true;
}

// The track a Captions effect draws from: the reference of its "Source Track" parameter.
std::uint64_t CaptionSourceTrack(const Effect& effect) {
  if (Value(effect.type) != 125) return 0;
  const EffectParam* param = FindEffectParam(effect.params, u"Source Track");
  return param ? param->reference : 0;
}

bool LookNeedsNeighbourhood(const Effect& effect, std::int64_t tick) {
  auto at = [&](std::u16string_view name) { return EffectParamValueAt(effect, name, tick); };
  return LookValuesNeedNeighbourhood(at(u"Lens"), at(u"Diffusion"), at(u"Clarity"), at(u"Soften"),
                                     at(u"Halation"), at(u"Halation Amount"), at(u"Bloom"),
                                     at(u"Streaks"), at(u"Streak Amount"), at(u"Focus"),
                                     at(u"Focus Amount"));
}

double SlowShutterCost(const Effect& effect, std::int64_t tick) {
  static constexpr int kSamples[] = {1, 2, 4, 8, 15, 16};
  const double choice = std::clamp(EffectParamValueAt(effect, u"Shutter", tick), 0.0, 5.0);
  // A NaN value clamps to NaN; it reads as the first choice rather than an invalid index.
  const int index = std::isnan(choice) ? 0 : static_cast<int>(std::lround(choice));
  return (kSamples[index] - 1) * 5.5 + 0.008;
}

double PostFxCost(std::uint32_t type) {
  switch (type) {
    case 93:
      return 0.111;
    case 98:
      return 0.035;
    case 99:
      return 0.053;
    case 100:
      return 0.051;
    case 102:
      return 0.021;
    case 105:
      return 0.022;
    case 106:
      return 0.069;
    case 107:
      return 0.024;
    case 118:
      return 0.018;
    case 119:
      return 0.031;
    default:
      return 0.008;
  }
}

double BackdropCost(std::uint32_t type) {
  switch (type) {
    case 46:
      return 0.037;
    case 51:
      return 0.033;
    case 75:
      return 0.042;
    case 77:
      return 0.06;
    default:
      return 0.025;
  }
}

}  // namespace

Curve* FindEffectParamByPath(Effect& effect, std::u16string_view path) {
  return FindByPath(effect, path);
}

const Curve* FindEffectParamByPath(const Effect& effect, std::u16string_view path) {
  // The lookup only hands out a pointer; nothing is written through it here.
  return FindByPath(const_cast<Effect&>(effect), path);
}

double EffectParamValueAt(const Effect& effect, std::u16string_view name, std::int64_t tick) {
  const EffectParam* param = FindEffectParam(effect.params, name);
  return param ? param->value.ValueAt(tick) : 0.0;
}

bool IsEffectNeutralAt(const Effect& effect, std::int64_t tick) {
  if (!effect.enabled) return true;
  const EffectType type = effect.type;
  const std::uint32_t v = Value(type);
  auto zero = [&](std::u16string_view name) { return IsZero(effect, name, tick); };
  if (IsAudioEffect(type)) return true;
  if (IsLensEffect(type)) return zero(u"Mix") || zero(u"Amount");
  if (IsPostFxEffect(type)) return zero(u"Amount") || zero(u"Mix");
  if (IsAnalogEffect(type) || IsStylizeEffect(type)) return zero(u"Mix");
  if (IsTextureEffect(type) || IsBackdropEffect(type)) return zero(u"Opacity");
  switch (v) {
    case 0:
      return AtDefaults(effect, 5, tick);
    case 18:
      return AtDefaults(effect, 121, tick);
    case 1:
    case 2:
      return zero(u"Mix") || AtDefaults(effect, 3, tick);
    case 3:
      return zero(u"Mix") || AtDefaults(effect, 6, tick);
    case 7:
      return zero(u"Mix") || AtDefaults(effect, 2, tick);
    case 4:
    case 5:
    case 9:
    case 70:
      return zero(u"Mix");
    case 8:
      return zero(u"Strength");
    case 12:
      return zero(u"Opacity");
    case 41:
      return zero(u"Thickness") && (zero(u"Shadow") || zero(u"Shadow Opacity"));
    case 125:
      return CaptionSourceTrack(effect) == 0 || zero(u"Opacity");
    default:
      return false;
  }
}

bool IsEffectTimeVaryingAt(const Effect& effect, std::int64_t tick) {
  if (!effect.enabled) return false;
  const EffectType type = effect.type;
  auto at = [&](std::u16string_view name) { return EffectParamValueAt(effect, name, tick); };
  if (IsAnalogEffect(type) || IsStylizeEffect(type)) {
    // A missing "Speed" reads as 0, which is still.
    return std::fabs(at(u"Speed")) > kEpsilon;
  }
  if (Value(type) == 18) {
    const bool grain = at(u"Grain") > 0.5 && at(u"Grain Amount") > kEpsilon;
    if (at(u"Age") > 0.5)
      return std::fabs(at(u"Flicker")) > kEpsilon || std::fabs(at(u"Gate Weave")) > kEpsilon ||
             grain;
    return grain;
  }
  if (IsTextureEffect(type) || Value(type) == 125) return true;
  if (const PostFxRow* row = FindPostFxRow(type)) {
    return row->timeVarying != 0 && std::fabs(at(u"Speed")) > kEpsilon &&
           FindEffectParam(effect.params, u"Amount") != nullptr && at(u"Amount") > kEpsilon;
  }
  return false;
}

double EffectRenderCostAt(const Effect& effect, std::int64_t tick) {
  if (IsEffectNeutralAt(effect, tick)) return 0.0;
  const EffectType type = effect.type;
  const std::uint32_t v = Value(type);
  auto at = [&](std::u16string_view name) { return EffectParamValueAt(effect, name, tick); };
  switch (EffectTypeCategory(type)) {
    case EffectStage::FrameSelection:
      return 0.0;
    case EffectStage::Placement:
      return v == 123 ? 0.242 : 0.0;
    default:
      break;
  }
  if (IsPostFxEffect(type)) return PostFxCost(v);
  if (IsBackdropEffect(type)) return BackdropCost(v);
  if (IsStylizeEffect(type)) return 0.017;
  switch (v) {
    case 9:
      return SlowShutterCost(effect, tick);
    case 79:
      return 0.346;
    case 80:
      return 0.034;
    case 81:
      return 0.486;
    case 82:
      return 0.018;
    case 83:
      return 0.293;
    case 34:
      return 0.045;
    case 35:
      return 0.07;
    case 84:
      return 0.032;
    case 31:
    case 32:
    case 33:
    case 36:
    case 37:
    case 38:
    case 85:
      return 0.018;
    case 39: {
      const EffectParam* particles = FindEffectParam(effect.params, u"Particles");
      double count = particles ? particles->value.ValueAt(tick) : 0.0;
      if (!(count > 0.0)) count = 220.0;
      return count * 0.02 / 220.0;
    }
    case 13:
    case 15:
    case 16:
    case 17:
      return 0.018;
    case 14:
      return 0.05;
    case 124: {
      const EffectParam* signal = FindEffectParam(effect.params, u"Signal");
      double cost =
          (at(u"Chroma Bleed") > 0 || signal == nullptr || signal->value.ValueAt(tick) < 100)
              ? 0.038
              : 0.008;
      if (at(u"Ghosting") > 0) cost += 0.008;
      if (at(u"Bloom") > 0) cost += 0.02;
      return cost;
    }
    case 0:
      return 0.014;
    case 1:
      return 0.018;
    case 4:
    case 5:
      return std::fabs(at(u"Choke")) > kEpsilon ? 0.024 : 0.008;
    case 7:
      return 0.019;
    case 12:
    case 40:
      return 0.2;
    case 18:
      return LookNeedsNeighbourhood(effect, tick) ? 0.226 : 0.121;
    case 70:
      return 0.0;
    default:
      return 0.008;
  }
}

bool LookValuesNeedNeighbourhood(double lens, double diffusion, double clarity, double soften,
                                 double halation, double halationAmount, double bloom,
                                 double streaks, double streakAmount, double focus,
                                 double focusAmount) {
  return (lens > 0.5 && (diffusion > 0 || clarity != 0 || soften > 0)) ||
         (halation > 0.5 && (halationAmount > 0 || bloom > 0)) ||
         (streaks > 0.5 && streakAmount > 0) || (focus > 0.5 && focusAmount > 0);
}

}  // namespace rhv::project
