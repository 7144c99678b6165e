#include "project/commands/multi_clip/multi_clip_commands.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

#include "catalog/effects/effect_judgements.h"
#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"
#include "platform/time/saturating_ticks.h"
#include "project/captions/caption_effect_params.h"
#include "project/captions/effect_param_equality.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/effects/effect_curves.h"
#include "project/commands/effects/effect_parameters.h"
#include "project/commands/parameters/clip_parameters.h"

namespace rhv::project::command_detail {

std::int64_t ClipLocalTick(const Clip& clip, std::int64_t time) {
  return commands::CheckedSub(time, clip.timelineStart)
      .value_or(time < 0 ? crl::ticks::kTickMin : crl::ticks::kTickMax);
}

EditResult EditListedClips(Sequence& sequence, const std::vector<std::uint64_t>& clipIds,
                           const std::function<bool(Clip&)>& edit) {
  bool changed = false;
  bool missing = false;
  for (const std::uint64_t id : clipIds) {
    const commands::EditableClip found = commands::FindEditableClip(sequence, id);
    if (!found) {
      missing = true;
      continue;
    }
    changed = edit(*found.clip) || changed;
  }
  if (changed) return EditResult::Applied;
  return missing ? EditResult::Refused : EditResult::NothingToChange;
}

bool IsTransformParameter(ParamId parameter) {
  const auto value = static_cast<std::int32_t>(parameter);
  return value >= 0 && value <= static_cast<std::int32_t>(ParamId::PivotY);
}

bool IsPositionParameter(ParamId parameter) {
  return parameter == ParamId::PositionX || parameter == ParamId::PositionY;
}

bool ChangeClipParameter(const Project& project, const Sequence& sequence, Clip& clip,
                         ParamId parameter, bool seedPivot,
                         const std::function<bool(Curve&)>& change) {
  if (FindParamCurve(clip, parameter) == nullptr) return false;
  if (seedPivot && IsTransformParameter(parameter)) CenterAnchorOnPicture(project, sequence, clip);
  const std::vector<std::int64_t> keyTimes = clip.motion.KeyTimes();
  if (!change(*FindParamCurve(clip, parameter))) return false;
  if (IsPositionParameter(parameter)) clip.motion.SyncSpatialKeys(keyTimes);
  return true;
}

}  // namespace rhv::project::command_detail

namespace rhv::project::commands {
namespace {

using command_detail::EditListedClips;
using command_detail::EditResult;
using command_detail::SequenceEdit;

constexpr EffectType kLookType = ToEffectType(18);
constexpr EffectType kParticleSystemType = ToEffectType(39);
constexpr std::u16string_view kSourceTrack = u"Source Track";

using CommandPointer = std::unique_ptr<crl::Command<Project>>;
using EffectChange = std::function<bool(Clip&, Effect&)>;

std::u16string Plural(std::u16string_view singular, const std::vector<std::uint64_t>& clipIds) {
  std::u16string label(singular);
  if (clipIds.size() >= 2) label += u's';
  return label;
}

// The clip's effect in the slot, or null.
Effect* EffectInSlot(Clip& clip, const EffectSlot& slot) {
  std::size_t seen = 0;
  for (Effect& effect : clip.effects) {
    if (effect.type != slot.type) continue;
    if (seen++ == slot.ordinal) return &effect;
  }
  return nullptr;
}

// Runs the change on each listed clip's effect in the slot of the named effect. Refused before
// anything is touched when no listed clip holds the id.
EditResult EditEffectSlots(Sequence& sequence, const std::vector<std::uint64_t>& clipIds,
                           std::uint64_t effectId, const EffectChange& change) {
  const std::optional<EffectSlot> slot = FindEffectSlot(sequence, clipIds, effectId);
  if (!slot) return EditResult::Refused;
  return EditListedClips(sequence, clipIds, [&](Clip& clip) {
    Effect* effect = EffectInSlot(clip, *slot);
    return effect != nullptr && change(clip, *effect);
  });
}

CommandPointer EffectSlotEdit(std::u16string label, std::uint64_t sequenceId,
                              std::vector<std::uint64_t> clipIds, std::uint64_t effectId,
                              EffectChange change) {
  if (clipIds.empty() || effectId == 0) return nullptr;
  return std::make_unique<SequenceEdit>(
      std::move(label), sequenceId,
      [ids = std::move(clipIds), effectId, change = std::move(change)](Project&,
                                                                       Sequence& sequence) {
        return EditEffectSlots(sequence, ids, effectId, change);
      },
      true);
}

// Switches a curve's animation on (one key at the tick holding its value) or off (the value at
// the tick as its constant). False when it already is as asked.
bool SwitchAnimation(Curve& curve, bool animated, std::int64_t tick) {
  if (curve.keys.empty() != animated) return false;
  if (animated) {
    curve.EnsureKeyed(tick);
  } else {
    curve.MakeConstantAt(tick);
  }
  return true;
}

// Adds a linear key holding the present value, or removes the key at the tick. Curves without
// keys are left alone: a key there would switch animation on as a side effect.
bool ToggleKeyAt(Curve& curve, std::int64_t tick, bool add) {
  if (curve.keys.empty()) return false;
  if (!add) return curve.RemoveKey(tick);
  if (curve.FindKey(tick) != nullptr) return false;
  curve.SetKeyValue(tick, curve.ValueAt(tick), Interpolation::Linear);
  return true;
}

bool AllFinite(const std::vector<ColorGradeValue>& values) {
  return std::all_of(values.begin(), values.end(),
                     [](const ColorGradeValue& v) { return std::isfinite(v.value); });
}

bool SameParams(const std::vector<EffectParam>& a, const std::vector<EffectParam>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), EffectParamsEqual);
}

}  // namespace

MultiClipParameterEdit::MultiClipParameterEdit(std::u16string label, std::uint64_t sequenceId,
                                               MultiClipParameterTarget target, Mutator mutator)
    : MergeableSequenceEdit(std::move(label), sequenceId, std::move(mutator), true),
      target_(std::move(target)) {}

MultiClipParameterEdit::~MultiClipParameterEdit() = default;

bool MultiClipParameterEdit::SameTarget(const MergeableSequenceEdit& next) const {
  const auto* same = dynamic_cast<const MultiClipParameterEdit*>(&next);
  return same != nullptr && same->target_ == target_;
}

std::optional<EffectSlot> FindEffectSlot(const Sequence& sequence,
                                         const std::vector<std::uint64_t>& clipIds,
                                         std::uint64_t effectId) {
  for (const std::uint64_t id : clipIds) {
    const Clip* clip = sequence.FindClip(id);
    if (clip == nullptr) continue;
    for (std::size_t i = 0; i < clip->effects.size(); ++i) {
      const Effect& effect = clip->effects[i];
      if (effect.id != effectId) continue;
      const auto earlier =
          std::count_if(clip->effects.begin(), clip->effects.begin() + static_cast<long>(i),
                        [&](const Effect& e) { return e.type == effect.type; });
      return EffectSlot{effect.type, static_cast<std::size_t>(earlier)};
    }
  }
  return std::nullopt;
}

std::u16string EffectParameterLabel(std::u16string_view path) {
  const std::size_t first = path.find(u'/');
  if (first == std::u16string_view::npos) return u"Set " + std::u16string(path);
  const std::size_t last = path.rfind(u'/');
  return u"Set " + std::u16string(path.substr(0, first)) + u" " +
         std::u16string(path.substr(last + 1));
}

bool AssignCurveValue(Curve& curve, double value, std::int64_t tick) {
  Curve written = curve;
  if (written.keys.empty()) {
    written.constant = value;
  } else {
    written.SetValueAt(tick, value);
  }
  if (written == curve) return false;
  curve = std::move(written);
  return true;
}

bool ApplyLookValues(Project& project, Clip& clip, const std::vector<ColorGradeValue>& values,
                     std::int64_t tick) {
  const auto existing = std::find_if(clip.effects.begin(), clip.effects.end(),
                                     [](const Effect& e) { return e.type == kLookType; });
  Effect look = existing != clip.effects.end() ? *existing : MakeEffect(kLookType, 0);
  bool changed = false;
  for (const ColorGradeValue& v : values) {
    EffectParam* param = FindEffectParam(look.params, v.name);
    if (param == nullptr) continue;
    const double clamped = std::max(std::min(v.value, param->maximum), param->minimum);
    changed = AssignCurveValue(param->value, clamped, tick) || changed;
  }
  if (!changed) return false;
  if (existing != clip.effects.end()) {
    *existing = std::move(look);
  } else {
    // A grade sits on top of whatever the clip already shows, so it goes last, whatever its
    // stage would say.
    look.id = project.NextId();
    clip.effects.push_back(std::move(look));
  }
  return true;
}

CommandPointer RemoveEffect(std::uint64_t sequenceId, std::vector<std::uint64_t> clipIds,
                            std::uint64_t effectId) {
  std::u16string label = Plural(u"Remove Effect", clipIds);
  return EffectSlotEdit(
      std::move(label), sequenceId, std::move(clipIds), effectId, [](Clip& clip, Effect& target) {
        const std::uint64_t id = target.id;
        return std::erase_if(clip.effects, [id](const Effect& e) { return e.id == id; }) > 0;
      });
}

CommandPointer ResetEffect(std::uint64_t sequenceId, std::vector<std::uint64_t> clipIds,
                           std::uint64_t effectId) {
  if (clipIds.empty() || effectId == 0) return nullptr;
  return std::make_unique<SequenceEdit>(
      u"Reset Effect", sequenceId,
      [ids = std::move(clipIds), effectId](Project&, Sequence& sequence) {
        const std::optional<EffectSlot> slot = FindEffectSlot(sequence, ids, effectId);
        if (!slot) return EditResult::Refused;
        if (slot->type == kParticleSystemType || IsBackdropEffect(slot->type)) {
          return EditResult::Refused;
        }
        const std::vector<EffectParam> defaults = MakeEffect(slot->type, 0).params;
        // A type whose defaults are not known here would be reset to no parameters at all.
        if (defaults.empty()) return EditResult::Refused;
        return EditEffectSlots(sequence, ids, effectId, [&](Clip&, Effect& target) {
          std::vector<EffectParam> reset = defaults;
          if (slot->type == kCaptionsEffectType) {
            const EffectParam* own = FindEffectParam(target.params, kSourceTrack);
            const auto entry = std::find_if(reset.begin(), reset.end(), [](const EffectParam& p) {
              return p.name == kSourceTrack;
            });
            if (own != nullptr && entry != reset.end()) *entry = *own;
          }
          if (SameParams(reset, target.params)) return false;
          target.params = std::move(reset);
          return true;
        });
      },
      true);
}

CommandPointer ResetEffectParameter(std::uint64_t sequenceId, std::vector<std::uint64_t> clipIds,
                                    std::uint64_t effectId, std::u16string path) {
  return EffectSlotEdit(u"Reset Effect Parameter", sequenceId, std::move(clipIds), effectId,
                        [path = std::move(path)](Clip&, Effect& target) {
                          return command_detail::ResetParameter(target, path) ==
                                 EditResult::Applied;
                        });
}

CommandPointer SetEffectEnabled(std::uint64_t sequenceId, std::vector<std::uint64_t> clipIds,
                                std::uint64_t effectId, bool enabled) {
  std::u16string label = Plural(enabled ? u"Enable Effect" : u"Bypass Effect", clipIds);
  return EffectSlotEdit(std::move(label), sequenceId, std::move(clipIds), effectId,
                        [enabled](Clip&, Effect& target) {
                          if (target.enabled == enabled) return false;
                          target.enabled = enabled;
                          return true;
                        });
}

CommandPointer SetEffectParameter(std::uint64_t sequenceId, std::vector<std::uint64_t> clipIds,
                                  std::uint64_t effectId, std::u16string path, double value,
                                  std::int64_t time) {
  if (clipIds.empty() || effectId == 0) return nullptr;
  std::u16string label = EffectParameterLabel(path);
  MultiClipParameterTarget target{clipIds, ParamId::Opacity, effectId, path, time};
  return std::make_unique<MultiClipParameterEdit>(
      std::move(label), sequenceId, std::move(target),
      [ids = std::move(clipIds), effectId, path, value, time](Project&, Sequence& sequence) {
        // A value that is not a number passes any range check and would be stored as it is.
        if (!std::isfinite(value)) return EditResult::Refused;
        return EditEffectSlots(sequence, ids, effectId, [&](Clip& clip, Effect& effect) {
          const std::optional<ResolvedEffectParameter> param = ResolveEffectParameter(effect, path);
          if (!param) return false;
          const double clamped = std::max(std::min(value, param->maximum), param->minimum);
          return AssignCurveValue(*param->curve, clamped,
                                  command_detail::ClipLocalTick(clip, time));
        });
      });
}

CommandPointer SetEffectParameterAnimated(std::uint64_t sequenceId,
                                          std::vector<std::uint64_t> clipIds,
                                          std::uint64_t effectId, std::u16string path,
                                          bool animated, std::int64_t time) {
  return EffectSlotEdit(
      animated ? u"Enable Animation" : u"Disable Animation", sequenceId, std::move(clipIds),
      effectId, [path = std::move(path), animated, time](Clip& clip, Effect& effect) {
        Curve* curve = FindEffectParamByPath(effect, path);
        return curve != nullptr &&
               SwitchAnimation(*curve, animated, command_detail::ClipLocalTick(clip, time));
      });
}

CommandPointer SetEffectParameterCurve(std::uint64_t sequenceId, std::vector<std::uint64_t> clipIds,
                                       std::uint64_t effectId, std::u16string path, Curve curve,
                                       std::u16string label) {
  if (label.empty()) label = u"Adjust " + path + u" Keyframes";
  if (clipIds.empty() || effectId == 0) return nullptr;
  return std::make_unique<SequenceEdit>(
      std::move(label), sequenceId,
      [ids = std::move(clipIds), effectId, path = std::move(path), curve = std::move(curve)](
          Project&, Sequence& sequence) {
        // Played back, a value that is not a number poisons every frame the curve reaches, and
        // keys out of order break the search that evaluates it.
        if (!command_detail::IsWellFormedCurve(curve)) return EditResult::Refused;
        return EditEffectSlots(sequence, ids, effectId, [&](Clip&, Effect& effect) {
          Curve* present = FindEffectParamByPath(effect, path);
          // Keyed curves compare by their keys, so a new constant alone is no change.
          if (present == nullptr || *present == curve) return false;
          *present = curve;
          return true;
        });
      },
      true);
}

CommandPointer SetEffectParameterKeyframeAt(std::uint64_t sequenceId,
                                            std::vector<std::uint64_t> clipIds,
                                            std::uint64_t effectId, std::u16string path,
                                            std::int64_t time, bool add) {
  return EffectSlotEdit(add ? u"Add Keyframe" : u"Delete Keyframe", sequenceId, std::move(clipIds),
                        effectId, [path = std::move(path), time, add](Clip& clip, Effect& effect) {
                          Curve* curve = FindEffectParamByPath(effect, path);
                          return curve != nullptr &&
                                 ToggleKeyAt(*curve, command_detail::ClipLocalTick(clip, time),
                                             add);
                        });
}

CommandPointer SetParameter(std::uint64_t sequenceId, std::vector<std::uint64_t> clipIds,
                            ParamId parameter, double value, std::int64_t time) {
  if (clipIds.empty()) return nullptr;
  MultiClipParameterTarget target{clipIds, parameter, 0, u"", time};
  return std::make_unique<MultiClipParameterEdit>(
      u"Set " + std::u16string(ParamIdName(parameter)), sequenceId, std::move(target),
      [ids = std::move(clipIds), parameter, value, time](Project& project, Sequence& sequence) {
        if (!std::isfinite(value)) return EditResult::Refused;
        return EditListedClips(sequence, ids, [&](Clip& clip) {
          return command_detail::ChangeClipParameter(
              project, sequence, clip, parameter, true, [&](Curve& curve) {
                return AssignCurveValue(curve, value, command_detail::ClipLocalTick(clip, time));
              });
        });
      });
}

CommandPointer SetParameterAnimated(std::uint64_t sequenceId, std::vector<std::uint64_t> clipIds,
                                    ParamId parameter, bool animated, std::int64_t time) {
  if (clipIds.empty()) return nullptr;
  return std::make_unique<SequenceEdit>(
      animated ? u"Enable Animation" : u"Disable Animation", sequenceId,
      [ids = std::move(clipIds), parameter, animated, time](Project& project, Sequence& sequence) {
        return EditListedClips(sequence, ids, [&](Clip& clip) {
          const Curve* curve = FindParamCurve(clip, parameter);
          // The pivot moves only for a clip whose animation actually switches.
          if (curve == nullptr || curve->keys.empty() != animated) return false;
          return command_detail::ChangeClipParameter(
              project, sequence, clip, parameter, true, [&](Curve& present) {
                return SwitchAnimation(present, animated,
                                       command_detail::ClipLocalTick(clip, time));
              });
        });
      },
      true);
}

CommandPointer SetParameterKeyframeAt(std::uint64_t sequenceId, std::vector<std::uint64_t> clipIds,
                                      ParamId parameter, std::int64_t time, bool add) {
  if (clipIds.empty()) return nullptr;
  return std::make_unique<SequenceEdit>(
      add ? u"Add Keyframe" : u"Delete Keyframe", sequenceId,
      [ids = std::move(clipIds), parameter, time, add](Project& project, Sequence& sequence) {
        return EditListedClips(sequence, ids, [&](Clip& clip) {
          return command_detail::ChangeClipParameter(
              project, sequence, clip, parameter, false, [&](Curve& curve) {
                return ToggleKeyAt(curve, command_detail::ClipLocalTick(clip, time), add);
              });
        });
      },
      true);
}

CommandPointer SetParameterCurves(std::uint64_t sequenceId, std::vector<std::uint64_t> clipIds,
                                  std::vector<ParameterCurveChange> changes, std::int64_t time,
                                  std::u16string label) {
  if (clipIds.empty() || changes.empty()) return nullptr;
  if (label.empty()) label = u"Adjust Motion";
  return std::make_unique<SequenceEdit>(
      std::move(label), sequenceId,
      [ids = std::move(clipIds), changes = std::move(changes), time](Project& project,
                                                                     Sequence& sequence) {
        for (const ParameterCurveChange& change : changes) {
          if (!command_detail::IsWellFormedCurve(change.curve)) return EditResult::Refused;
        }
        const std::uint64_t referenceId = ids.front();
        const Clip* reference = sequence.MutableClip(referenceId);
        if (reference == nullptr) return EditResult::Refused;
        const std::int64_t referenceTick = command_detail::ClipLocalTick(*reference, time);
        return EditListedClips(sequence, ids, [&](Clip& clip) {
          bool changed = false;
          for (const ParameterCurveChange& change : changes) {
            changed = command_detail::ChangeClipParameter(
                          project, sequence, clip, change.parameter, true,
                          [&](Curve& curve) {
                            if (clip.id == referenceId) {
                              if (curve == change.curve) return false;
                              curve = change.curve;
                              return true;
                            }
                            return AssignCurveValue(curve, change.curve.ValueAt(referenceTick),
                                                    command_detail::ClipLocalTick(clip, time));
                          }) ||
                      changed;
          }
          return changed;
        });
      },
      true);
}

CommandPointer SetColorGradeParameters(std::uint64_t sequenceId, std::vector<std::uint64_t> clipIds,
                                       std::vector<ColorGradeValue> values, std::int64_t time,
                                       std::u16string gestureKey, std::u16string label) {
  if (clipIds.empty() || values.empty() || gestureKey.empty()) return nullptr;
  MultiClipParameterTarget target{clipIds, ParamId::Opacity, 0, std::move(gestureKey), time};
  return std::make_unique<MultiClipParameterEdit>(
      std::move(label), sequenceId, std::move(target),
      [ids = std::move(clipIds), values = std::move(values), time](Project& project,
                                                                   Sequence& sequence) {
        if (!AllFinite(values)) return EditResult::Refused;
        return EditListedClips(sequence, ids, [&](Clip& clip) {
          return clip.kind != ClipKind::Audio &&
                 ApplyLookValues(project, clip, values, command_detail::ClipLocalTick(clip, time));
        });
      });
}

CommandPointer SetColorGradeParametersEach(std::uint64_t sequenceId,
                                           std::vector<ClipColorGrade> grades, std::int64_t time,
                                           std::u16string label) {
  if (grades.empty() || label.empty()) return nullptr;
  return std::make_unique<SequenceEdit>(
      std::move(label), sequenceId,
      [grades = std::move(grades), time](Project& project, Sequence& sequence) {
        for (const ClipColorGrade& grade : grades) {
          if (!AllFinite(grade.values)) return EditResult::Refused;
        }
        bool changed = false;
        bool missing = false;
        for (const ClipColorGrade& grade : grades) {
          const EditResult result = EditListedClips(sequence, {grade.clipId}, [&](Clip& clip) {
            return clip.kind != ClipKind::Audio &&
                   ApplyLookValues(project, clip, grade.values,
                                   command_detail::ClipLocalTick(clip, time));
          });
          changed = changed || result == EditResult::Applied;
          missing = missing || result == EditResult::Refused;
        }
        if (changed) return EditResult::Applied;
        return missing ? EditResult::Refused : EditResult::NothingToChange;
      },
      true);
}

}  // namespace rhv::project::commands
