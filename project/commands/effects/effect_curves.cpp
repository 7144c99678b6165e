#include "project/commands/effects/effect_curves.h"

#include <cmath>
#include <optional>
#include <utility>

#include "project/commands/common/command_support.h"
#include "project/commands/effects/effect_parameters.h"

namespace rhv::project::command_detail {

bool IsWellFormedCurve(const Curve& curve) {
  if (!std::isfinite(curve.constant)) return false;
  const CurveKey* previous = nullptr;
  for (const CurveKey& key : curve.keys) {
    if (!std::isfinite(key.value) || !std::isfinite(key.inHandleX) ||
        !std::isfinite(key.inHandleY) || !std::isfinite(key.outHandleX) ||
        !std::isfinite(key.outHandleY)) {
      return false;
    }
    if (previous != nullptr && key.time <= previous->time) return false;
    previous = &key;
  }
  return true;
}

EditResult ReplaceParameterCurve(Effect& effect, std::u16string_view name, const Curve& curve) {
  // Played back, a value that is not a number poisons every frame the curve reaches, and keys
  // out of order break the search that evaluates it.
  if (!IsWellFormedCurve(curve)) return EditResult::Refused;
  const std::optional<commands::ResolvedEffectParameter> param =
      commands::ResolveEffectParameter(effect, name);
  if (!param) return EditResult::Refused;
  // Keyed curves compare by their keys alone, so a new constant under the same keys is no edit.
  if (*param->curve == curve) return EditResult::NothingToChange;
  param->curve->constant = curve.constant;
  param->curve->keys = curve.keys;
  return EditResult::Applied;
}

EditResult ResetParameter(Effect& effect, std::u16string_view name) {
  const std::optional<commands::ResolvedEffectParameter> param =
      commands::ResolveEffectParameter(effect, name);
  if (!param) return EditResult::Refused;
  const Curve reset(param->defaultValue);
  if (*param->curve == reset) return EditResult::NothingToChange;
  *param->curve = reset;
  return EditResult::Applied;
}

}  // namespace rhv::project::command_detail

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

// Runs `change` on the effect of the clip with the key tick of the time. Refused for a clip gone
// or on a locked track, an effect the clip lacks, or a time whose key tick leaves the tick range.
template <typename Change>
std::unique_ptr<crl::Command<Project>> EffectEdit(std::u16string label, std::uint64_t sequenceId,
                                                  std::uint64_t clipId, std::uint64_t effectId,
                                                  std::int64_t time, Change change) {
  return std::make_unique<command_detail::SequenceEdit>(
      std::move(label), sequenceId,
      [clipId, effectId, time, change = std::move(change)](Project&, Sequence& sequence) {
        const Clip* seen = FindUnlockedClip(sequence, clipId);
        if (seen == nullptr || seen->FindEffect(effectId) == nullptr) return EditResult::Refused;
        const std::optional<std::int64_t> keyTick = CheckedSub(time, seen->timelineStart);
        if (!keyTick) return EditResult::Refused;
        return change(*FindEditableClip(sequence, clipId).clip->FindEffect(effectId), *keyTick);
      },
      true);
}

}  // namespace

std::unique_ptr<crl::Command<Project>> SetEffectParameterCurve(std::uint64_t sequenceId,
                                                               std::uint64_t clipId,
                                                               std::uint64_t effectId,
                                                               std::u16string name, Curve curve,
                                                               std::u16string label) {
  if (label.empty()) label = u"Adjust " + name + u" Keyframes";
  return EffectEdit(
      std::move(label), sequenceId, clipId, effectId, 0,
      [name = std::move(name), curve = std::move(curve)](Effect& effect, std::int64_t) {
        return command_detail::ReplaceParameterCurve(effect, name, curve);
      });
}

std::unique_ptr<crl::Command<Project>> RemoveEffectKeyframe(std::uint64_t sequenceId,
                                                            std::uint64_t clipId,
                                                            std::uint64_t effectId,
                                                            std::u16string name,
                                                            std::int64_t time) {
  return EffectEdit(
      u"Delete Keyframe", sequenceId, clipId, effectId, time,
      [name = std::move(name)](Effect& effect, std::int64_t keyTick) {
        const std::optional<ResolvedEffectParameter> param = ResolveEffectParameter(effect, name);
        if (!param || param->curve->FindKey(keyTick) == nullptr) {
          return EditResult::Refused;
        }
        return param->curve->RemoveKey(keyTick) ? EditResult::Applied : EditResult::Refused;
      });
}

std::unique_ptr<crl::Command<Project>> SetEffectKeyframeInterpolation(
    std::uint64_t sequenceId, std::uint64_t clipId, std::uint64_t effectId, std::u16string name,
    std::int64_t time, Interpolation interpolation) {
  return EffectEdit(u"Set Interpolation", sequenceId, clipId, effectId, time,
                    [name = std::move(name), interpolation](Effect& effect, std::int64_t keyTick) {
                      const std::optional<ResolvedEffectParameter> param =
                          ResolveEffectParameter(effect, name);
                      const CurveKey* key = param ? param->curve->FindKey(keyTick) : nullptr;
                      if (key == nullptr) return EditResult::Refused;
                      if (key->interpolation == interpolation) return EditResult::NothingToChange;
                      CurveKey changed = *key;
                      changed.interpolation = interpolation;
                      param->curve->SetKey(changed);
                      return EditResult::Applied;
                    });
}

std::unique_ptr<crl::Command<Project>> ResetEffectParameter(std::uint64_t sequenceId,
                                                            std::uint64_t clipId,
                                                            std::uint64_t effectId,
                                                            std::u16string name) {
  return EffectEdit(u"Reset Effect Parameter", sequenceId, clipId, effectId, 0,
                    [name = std::move(name)](Effect& effect, std::int64_t) {
                      return command_detail::ResetParameter(effect, name);
                    });
}

}  // namespace rhv::project::commands
