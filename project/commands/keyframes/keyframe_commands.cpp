#include "project/commands/keyframes/keyframe_commands.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/effects/effect_curves.h"
#include "project/commands/parameters/clip_parameters.h"

namespace rhv::project::commands {
namespace {

using command_detail::ChangeClipParameter;
using command_detail::ClipLocalTick;
using command_detail::EditResult;
using command_detail::IsPositionParameter;
using command_detail::IsTransformParameter;
using command_detail::IsWellFormedCurve;

using CommandPointer = std::unique_ptr<crl::Command<Project>>;
using ClipMutator = std::function<EditResult(Project&, Sequence&, Clip&)>;

// An edit of one clip that an edit may change.
CommandPointer ClipEdit(std::u16string label, std::uint64_t sequenceId, std::uint64_t clipId,
                        ClipMutator mutator) {
  return std::make_unique<command_detail::SequenceEdit>(
      std::move(label), sequenceId,
      [clipId, mutator = std::move(mutator)](Project& project, Sequence& sequence) {
        const EditableClip found = FindEditableClip(sequence, clipId);
        if (!found) return EditResult::Refused;
        return mutator(project, sequence, *found.clip);
      },
      true);
}

// Path keys as the renderer walks them: finite tangents and strictly rising times.
bool IsWellFormedPath(const std::vector<SpatialPositionKey>& path) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    const SpatialPositionKey& key = path[i];
    if (!std::isfinite(key.inTangentX) || !std::isfinite(key.inTangentY) ||
        !std::isfinite(key.outTangentX) || !std::isfinite(key.outTangentY)) {
      return false;
    }
    if (i > 0 && key.time <= path[i - 1].time) return false;
  }
  return true;
}

}  // namespace

CommandPointer RemoveKeyframe(std::uint64_t sequenceId, std::uint64_t clipId, ParamId parameter,
                              std::int64_t time) {
  return ClipEdit(u"Delete Keyframe", sequenceId, clipId,
                  [parameter, time](Project& project, Sequence& sequence, Clip& clip) {
                    const Curve* curve = FindParamCurve(clip, parameter);
                    const std::int64_t tick = ClipLocalTick(clip, time);
                    if (curve == nullptr || curve->FindKey(tick) == nullptr) {
                      return EditResult::Refused;
                    }
                    ChangeClipParameter(project, sequence, clip, parameter, false,
                                        [tick](Curve& keyed) { return keyed.RemoveKey(tick); });
                    return EditResult::Applied;
                  });
}

CommandPointer SetKeyframeInterpolation(std::uint64_t sequenceId, std::uint64_t clipId,
                                        ParamId parameter, std::int64_t time,
                                        Interpolation interpolation) {
  return ClipEdit(u"Set Interpolation", sequenceId, clipId,
                  [parameter, time, interpolation](Project&, Sequence&, Clip& clip) {
                    Curve* curve = FindParamCurve(clip, parameter);
                    const std::int64_t tick = ClipLocalTick(clip, time);
                    const CurveKey* key = curve == nullptr ? nullptr : curve->FindKey(tick);
                    if (key == nullptr) return EditResult::Refused;
                    if (key->interpolation == interpolation) return EditResult::NothingToChange;
                    CurveKey changed = *key;
                    changed.interpolation = interpolation;
                    curve->SetKey(changed);
                    return EditResult::Applied;
                  });
}

CommandPointer SetParameterAnimated(std::uint64_t sequenceId, std::uint64_t clipId,
                                    ParamId parameter, bool animated, std::int64_t time) {
  return ClipEdit(animated ? u"Enable Animation" : u"Disable Animation", sequenceId, clipId,
                  [parameter, animated, time](Project& project, Sequence& sequence, Clip& clip) {
                    const Curve* curve = FindParamCurve(clip, parameter);
                    if (curve == nullptr) return EditResult::Refused;
                    if (curve->keys.empty() != animated) return EditResult::NothingToChange;
                    const std::int64_t tick = ClipLocalTick(clip, time);
                    ChangeClipParameter(project, sequence, clip, parameter, true,
                                        [animated, tick](Curve& present) {
                                          if (animated) {
                                            present.EnsureKeyed(tick);
                                          } else {
                                            present.MakeConstantAt(tick);
                                          }
                                          return true;
                                        });
                    return EditResult::Applied;
                  });
}

CommandPointer SetParameterCurve(std::uint64_t sequenceId, std::uint64_t clipId, ParamId parameter,
                                 Curve curve, std::u16string label) {
  if (label.empty()) label = u"Adjust " + std::u16string(ParamIdName(parameter));
  return ClipEdit(
      std::move(label), sequenceId, clipId,
      [parameter, curve = std::move(curve)](Project& project, Sequence& sequence, Clip& clip) {
        // A value that is not a number would poison every frame the curve reaches;
        // keys out of order break the search that evaluates it.
        if (!IsWellFormedCurve(curve)) return EditResult::Refused;
        const Curve* present = FindParamCurve(clip, parameter);
        if (present == nullptr) return EditResult::Refused;
        if (*present == curve) return EditResult::NothingToChange;
        ChangeClipParameter(project, sequence, clip, parameter, true, [&curve](Curve& replaced) {
          replaced = curve;
          return true;
        });
        return EditResult::Applied;
      });
}

CommandPointer SetParameterCurves(std::uint64_t sequenceId, std::uint64_t clipId,
                                  std::vector<ParameterCurveChange> changes, std::u16string label) {
  std::set<ParamId> named;
  for (const ParameterCurveChange& change : changes) {
    if (!named.insert(change.parameter).second) return nullptr;
  }
  if (changes.empty() || label.empty()) return nullptr;
  return ClipEdit(std::move(label), sequenceId, clipId,
                  [changes = std::move(changes)](Project& project, Sequence& sequence, Clip& clip) {
                    std::vector<const ParameterCurveChange*> differing;
                    for (const ParameterCurveChange& change : changes) {
                      const Curve* present = FindParamCurve(clip, change.parameter);
                      if (present == nullptr || !IsWellFormedCurve(change.curve))
                        return EditResult::Refused;
                      if (!(*present == change.curve)) differing.push_back(&change);
                    }
                    if (differing.empty()) return EditResult::NothingToChange;
                    const auto any = [&](bool (*test)(ParamId)) {
                      return std::any_of(
                          differing.begin(), differing.end(),
                          [test](const ParameterCurveChange* c) { return test(c->parameter); });
                    };
                    if (any(IsTransformParameter)) CenterAnchorOnPicture(project, sequence, clip);
                    const std::vector<std::int64_t> keyTimes = clip.motion.KeyTimes();
                    for (const ParameterCurveChange* change : differing)
                      *FindParamCurve(clip, change->parameter) = change->curve;
                    if (any(IsPositionParameter)) clip.motion.SyncSpatialKeys(keyTimes);
                    return EditResult::Applied;
                  });
}

CommandPointer SetPositionPath(std::uint64_t sequenceId, std::uint64_t clipId, Curve positionX,
                               Curve positionY, std::vector<SpatialPositionKey> path,
                               std::u16string label) {
  if (label.empty()) return nullptr;
  return ClipEdit(std::move(label), sequenceId, clipId,
                  [x = std::move(positionX), y = std::move(positionY), path = std::move(path)](
                      Project& project, Sequence& sequence, Clip& clip) {
                    if (!IsWellFormedCurve(x) || !IsWellFormedCurve(y) || !IsWellFormedPath(path)) {
                      return EditResult::Refused;
                    }
                    Motion& motion = clip.motion;
                    const bool samePath =
                        std::equal(motion.positionSpatial.begin(), motion.positionSpatial.end(),
                                   path.begin(), path.end());
                    if (motion.positionX == x && motion.positionY == y && samePath) {
                      return EditResult::NothingToChange;
                    }
                    CenterAnchorOnPicture(project, sequence, clip);
                    // The path is given whole, so it is not made to follow the position keys.
                    clip.motion.positionX = x;
                    clip.motion.positionY = y;
                    clip.motion.positionSpatial = path;
                    return EditResult::Applied;
                  });
}

}  // namespace rhv::project::commands
