#include "project/commands/effects/generated_visual_parameters.h"

#include <functional>
#include <optional>
#include <utility>

#include "project/commands/common/command_support.h"
#include "project/commands/effects/effect_curves.h"
#include "project/commands/transitions/transition_parameters.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;
using Change = std::function<EditResult(Effect&, std::int64_t)>;

std::vector<EffectParam>& GeneratedParams(Clip& clip) {
  return clip.kind == ClipKind::Backdrop ? clip.backdrop.params : clip.particle.params;
}

// Runs the change on a stand-in effect holding a copy of the clip's list, so names resolve as
// they do on effects, and writes the list back only when it changed.
EditResult ChangeGeneratedParams(Sequence& sequence, std::uint64_t clipId, std::int64_t time,
                                 const Change& change) {
  const Clip* seen = FindUnlockedClip(sequence, clipId);
  if (seen == nullptr) return EditResult::Refused;
  if (seen->kind != ClipKind::Backdrop && seen->kind != ClipKind::Particle) {
    return EditResult::Refused;
  }
  const std::optional<std::int64_t> keyTick = CheckedSub(time, seen->timelineStart);
  if (!keyTick) return EditResult::Refused;
  Effect scratch;
  scratch.params = seen->kind == ClipKind::Backdrop ? seen->backdrop.params : seen->particle.params;
  const EditResult result = change(scratch, *keyTick);
  if (result == EditResult::Applied) {
    GeneratedParams(*FindEditableClip(sequence, clipId).clip) = std::move(scratch.params);
  }
  return result;
}

std::unique_ptr<crl::Command<Project>> GeneratedEdit(std::u16string label, std::uint64_t sequenceId,
                                                     std::uint64_t clipId, std::int64_t time,
                                                     Change change) {
  return std::make_unique<command_detail::SequenceEdit>(
      std::move(label), sequenceId,
      [clipId, time, change = std::move(change)](Project&, Sequence& sequence) {
        return ChangeGeneratedParams(sequence, clipId, time, change);
      },
      true);
}

// The named curve of the stand-in, or null.
Curve* CurveOf(Effect& effect, std::u16string_view name) {
  const std::optional<ResolvedEffectParameter> param = ResolveEffectParameter(effect, name);
  return param ? param->curve : nullptr;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> SetGeneratedVisualParameter(std::uint64_t sequenceId,
                                                                   std::uint64_t clipId,
                                                                   std::u16string name,
                                                                   double value,
                                                                   std::int64_t time) {
  std::u16string label = ParameterEditLabel(name);
  std::u16string key = name;
  return SetGeneratedVisualParameters(sequenceId, clipId, {{std::move(name), value}}, time,
                                      std::move(key), std::move(label));
}

std::unique_ptr<crl::Command<Project>> SetGeneratedVisualParameters(
    std::uint64_t sequenceId, std::uint64_t clipId, std::vector<EffectParameterValue> values,
    std::int64_t time, std::u16string key, std::u16string label) {
  if (values.empty() || key.empty()) return nullptr;
  if (label.empty()) label = ParameterEditLabel(values.front().name);
  // Effect id 0: the parameters belong to the clip itself.
  return std::make_unique<command_detail::EffectParameterEdit>(
      std::move(label), sequenceId, clipId, 0, std::move(key), time,
      [clipId, values = std::move(values), time](Project&, Sequence& sequence) {
        return ChangeGeneratedParams(sequence, clipId, time,
                                     [&values](Effect& effect, std::int64_t keyTick) {
                                       return WriteEffectParameterValues(effect, values, keyTick);
                                     });
      });
}

std::unique_ptr<crl::Command<Project>> SetGeneratedVisualParameterAnimated(std::uint64_t sequenceId,
                                                                           std::uint64_t clipId,
                                                                           std::u16string name,
                                                                           bool animated,
                                                                           std::int64_t time) {
  return GeneratedEdit(animated ? u"Enable Animation" : u"Disable Animation", sequenceId, clipId,
                       time,
                       [name = std::move(name), animated](Effect& effect, std::int64_t keyTick) {
                         Curve* curve = CurveOf(effect, name);
                         if (curve == nullptr) return EditResult::Refused;
                         if (curve->keys.empty() != animated) return EditResult::NothingToChange;
                         if (animated) {
                           curve->EnsureKeyed(keyTick);
                         } else {
                           curve->MakeConstantAt(keyTick);
                         }
                         return EditResult::Applied;
                       });
}

std::unique_ptr<crl::Command<Project>> SetGeneratedVisualParameterCurve(std::uint64_t sequenceId,
                                                                        std::uint64_t clipId,
                                                                        std::u16string name,
                                                                        Curve curve,
                                                                        std::u16string label) {
  if (label.empty()) label = u"Adjust " + name + u" Keyframes";
  return GeneratedEdit(
      std::move(label), sequenceId, clipId, 0,
      [name = std::move(name), curve = std::move(curve)](Effect& effect, std::int64_t) {
        return command_detail::ReplaceParameterCurve(effect, name, curve);
      });
}

std::unique_ptr<crl::Command<Project>> SetGeneratedVisualParameterKeyframeAt(
    std::uint64_t sequenceId, std::uint64_t clipId, std::u16string name, std::int64_t time,
    bool add) {
  return GeneratedEdit(add ? u"Add Keyframe" : u"Delete Keyframe", sequenceId, clipId, time,
                       [name = std::move(name), add](Effect& effect, std::int64_t keyTick) {
                         Curve* curve = CurveOf(effect, name);
                         if (curve == nullptr) return EditResult::Refused;
                         if (add) {
                           // Keys go only on a parameter whose animation is on.
                           if (curve->keys.empty() || curve->FindKey(keyTick) != nullptr) {
                             return EditResult::NothingToChange;
                           }
                           curve->SetValueAt(keyTick, curve->ValueAt(keyTick));
                           return EditResult::Applied;
                         }
                         if (curve->FindKey(keyTick) == nullptr || !curve->RemoveKey(keyTick)) {
                           return EditResult::NothingToChange;
                         }
                         return EditResult::Applied;
                       });
}

std::unique_ptr<crl::Command<Project>> ResetGeneratedVisualParameter(std::uint64_t sequenceId,
                                                                     std::uint64_t clipId,
                                                                     std::u16string name) {
  std::u16string label = u"Reset " + name;
  return GeneratedEdit(std::move(label), sequenceId, clipId, 0,
                       [name = std::move(name)](Effect& effect, std::int64_t) {
                         return command_detail::ResetParameter(effect, name);
                       });
}

}  // namespace rhv::project::commands
