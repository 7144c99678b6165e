#include "project/commands/effects/effect_parameters.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "catalog/gradients/gradient_model.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/transitions/transition_parameters.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

enum class Write { Failed, Unchanged, Changed };

Write WriteValue(Effect& effect, std::u16string_view name, double value, std::int64_t local) {
  const std::optional<ResolvedEffectParameter> param = ResolveEffectParameter(effect, name);
  if (!param) return Write::Failed;
  const double clamped = std::max(std::min(value, param->maximum), param->minimum);
  Curve written = *param->curve;
  if (written.keys.empty()) {
    written.constant = clamped;
  } else {
    written.SetValueAt(local, clamped);
  }
  if (written == *param->curve) return Write::Unchanged;
  *param->curve = std::move(written);
  return Write::Changed;
}

EditResult WriteValues(Sequence& sequence, std::uint64_t clipId, std::uint64_t effectId,
                       const std::vector<EffectParameterValue>& values, std::int64_t time) {
  if (FindUnlockedClip(sequence, clipId) == nullptr) return EditResult::Refused;
  Clip& clip = *FindEditableClip(sequence, clipId).clip;
  Effect* effect = clip.FindEffect(effectId);
  if (effect == nullptr) return EditResult::Refused;
  const std::int64_t local = CheckedSub(time, clip.timelineStart).value_or(0);
  return WriteEffectParameterValues(*effect, values, local);
}

}  // namespace

EditResult WriteEffectParameterValues(Effect& effect,
                                      const std::vector<EffectParameterValue>& values,
                                      std::int64_t keyTick) {
  // A value that is not a number would pass the range and be stored as it is.
  for (const EffectParameterValue& v : values) {
    if (!std::isfinite(v.value)) return EditResult::Refused;
  }
  bool changed = false;
  for (const EffectParameterValue& v : values) {
    const Write result = WriteValue(effect, v.name, v.value, keyTick);
    if (result == Write::Failed) return EditResult::Refused;
    changed = changed || result == Write::Changed;
  }
  return changed ? EditResult::Applied : EditResult::NothingToChange;
}

std::optional<ResolvedEffectParameter> ResolveEffectParameter(Effect& effect,
                                                              std::u16string_view name) {
  if (EffectParam* whole = FindEffectParam(effect.params, name); whole != nullptr) {
    if (whole->kind != EffectParamKind::Number && whole->kind != EffectParamKind::Choice) {
      return std::nullopt;
    }
    return ResolvedEffectParameter{&whole->value, whole->minimum, whole->maximum,
                                   whole->defaultValue};
  }
  const std::size_t slash = name.find(u'/');
  if (slash == std::u16string_view::npos) return std::nullopt;
  EffectParam* gradient = FindEffectParam(effect.params, name.substr(0, slash));
  if (gradient == nullptr || gradient->kind != EffectParamKind::Gradient) return std::nullopt;
  Curve* curve = FindGradientCurve(gradient->gradient, name.substr(slash + 1));
  if (curve == nullptr) return std::nullopt;
  // The component's range is what the Inspector offers for it; the descriptor is matched by the
  // curve it names, so spellings the lookup accepts ("Angle/") find the same bounds.
  for (const GradientParamDescriptor& component : GradientParamDescriptors(gradient->gradient, 0)) {
    if (FindGradientCurve(gradient->gradient, component.path) == curve) {
      return ResolvedEffectParameter{curve, component.minimum, component.maximum,
                                     component.defaultValue};
    }
  }
  return std::nullopt;
}

std::unique_ptr<crl::Command<Project>> SetEffectParameter(std::uint64_t sequenceId,
                                                          std::uint64_t clipId,
                                                          std::uint64_t effectId,
                                                          std::u16string name, double value,
                                                          std::int64_t time) {
  std::u16string label = ParameterEditLabel(name);
  std::u16string key = name;
  return std::make_unique<command_detail::EffectParameterEdit>(
      std::move(label), sequenceId, clipId, effectId, std::move(key), time,
      [clipId, effectId, values = std::vector<EffectParameterValue>{{std::move(name), value}},
       time](Project&, Sequence& sequence) {
        return WriteValues(sequence, clipId, effectId, values, time);
      });
}

std::unique_ptr<crl::Command<Project>> SetEffectParameters(std::uint64_t sequenceId,
                                                           std::uint64_t clipId,
                                                           std::uint64_t effectId,
                                                           std::vector<EffectParameterValue> values,
                                                           std::int64_t time, std::u16string key,
                                                           std::u16string label) {
  if (values.empty() || key.empty()) return nullptr;
  return std::make_unique<command_detail::EffectParameterEdit>(
      std::move(label), sequenceId, clipId, effectId, std::move(key), time,
      [clipId, effectId, values = std::move(values), time](Project&, Sequence& sequence) {
        return WriteValues(sequence, clipId, effectId, values, time);
      });
}

}  // namespace rhv::project::commands
