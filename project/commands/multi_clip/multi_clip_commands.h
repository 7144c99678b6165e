#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/clip_params/param_ids.h"
#include "project/commands/common/mergeable_edit.h"
#include "project/model/project.h"
#include "project/undo/command.h"

// Edits of one parameter or one effect over every clip of a selection, as one undo step. Times
// are sequence ticks; each clip keys at the time less its own start. A clip that no track holds
// or whose track is locked is passed over; the edit is refused only when nothing changed and
// such a clip was passed over. A parameter, effect or name a clip lacks leaves that clip alone.
//
// An effect is named by one id but acted on by its place: the first listed clip holding the id
// gives its type and its ordinal among effects of that type, and every clip's effect of the same
// type and ordinal is edited (the second blur of each clip, say).
namespace rhv::project::commands {

// One Look parameter of a colour grade.
struct ColorGradeValue {
  std::u16string name;
  double value = 0.0;
};

// The grade of one clip.
struct ClipColorGrade {
  std::uint64_t clipId = 0;
  std::vector<ColorGradeValue> values;
};

// A clip parameter's new curve.
struct ParameterCurveChange {
  ParamId parameter = ParamId::Opacity;
  Curve curve;
};

// What a mergeable edit over several clips writes; a drag repeats the same target.
struct MultiClipParameterTarget {
  std::vector<std::uint64_t> clipIds;
  ParamId parameter = ParamId::Opacity;
  std::uint64_t effectId = 0;
  std::u16string name;  // the effect parameter's path, or a colour gesture's key
  std::int64_t time = 0;

  friend bool operator==(const MultiClipParameterTarget&,
                         const MultiClipParameterTarget&) = default;
};

// Folds the next edit of exactly the same target, so a value dragged in the Inspector, a colour
// wheel or the monitor leaves one step.
class MultiClipParameterEdit : public command_detail::MergeableSequenceEdit {
 public:
  MultiClipParameterEdit(std::u16string label, std::uint64_t sequenceId,
                         MultiClipParameterTarget target, Mutator mutator);
  ~MultiClipParameterEdit() override;

  const MultiClipParameterTarget& Target() const { return target_; }

 protected:
  bool SameTarget(const MergeableSequenceEdit& next) const override;

 private:
  MultiClipParameterTarget target_;
};

// The effect a multi-clip edit acts on in each clip.
struct EffectSlot {
  EffectType type{};
  std::size_t ordinal = 0;  // among the clip's effects of that type, from 0
};

// The slot of the effect with the id on the first listed clip the sequence holds that has it
// (locks do not matter); nothing when none has it.
std::optional<EffectSlot> FindEffectSlot(const Sequence& sequence,
                                         const std::vector<std::uint64_t>& clipIds,
                                         std::uint64_t effectId);

// "Set " and the path; a path with slashes reads "Set " + first part + " " + last part.
std::u16string EffectParameterLabel(std::u16string_view path);

// Writes the value at the clip-local tick: an unkeyed curve takes it as its constant, a keyed
// one gets or updates a key there (a key keeps its interpolation and handles). True when the
// curve changed.
bool AssignCurveValue(Curve& curve, double value, std::int64_t tick);

// Writes the values, each kept within its range, into the clip's first Look, or into a new
// Look with a fresh id appended after every other effect. Names the Look lacks are ignored.
// True when anything changed.
bool ApplyLookValues(Project& project, Clip& clip, const std::vector<ColorGradeValue>& values,
                     std::int64_t tick);

// "Remove Effect" / "Remove Effects". No command for no clips or effect id 0 (as for every
// effect edit below).
std::unique_ptr<crl::Command<Project>> RemoveEffect(std::uint64_t sequenceId,
                                                    std::vector<std::uint64_t> clipIds,
                                                    std::uint64_t effectId);
// Every parameter back to the type's default; a Captions effect keeps the track it reads.
// Refused for particle systems and backdrops, whose parameters make the picture itself.
std::unique_ptr<crl::Command<Project>> ResetEffect(std::uint64_t sequenceId,
                                                   std::vector<std::uint64_t> clipIds,
                                                   std::uint64_t effectId);
std::unique_ptr<crl::Command<Project>> ResetEffectParameter(std::uint64_t sequenceId,
                                                            std::vector<std::uint64_t> clipIds,
                                                            std::uint64_t effectId,
                                                            std::u16string path);
// "Enable Effect(s)" / "Bypass Effect(s)".
std::unique_ptr<crl::Command<Project>> SetEffectEnabled(std::uint64_t sequenceId,
                                                        std::vector<std::uint64_t> clipIds,
                                                        std::uint64_t effectId, bool enabled);
// The value kept within the parameter's range. Refused for a value that is not finite.
std::unique_ptr<crl::Command<Project>> SetEffectParameter(std::uint64_t sequenceId,
                                                          std::vector<std::uint64_t> clipIds,
                                                          std::uint64_t effectId,
                                                          std::u16string path, double value,
                                                          std::int64_t time);
std::unique_ptr<crl::Command<Project>> SetEffectParameterAnimated(
    std::uint64_t sequenceId, std::vector<std::uint64_t> clipIds, std::uint64_t effectId,
    std::u16string path, bool animated, std::int64_t time);
// Every clip gets the same curve, keys unchanged. Refused for a curve with a value that is not
// finite or keys out of order.
std::unique_ptr<crl::Command<Project>> SetEffectParameterCurve(std::uint64_t sequenceId,
                                                               std::vector<std::uint64_t> clipIds,
                                                               std::uint64_t effectId,
                                                               std::u16string path, Curve curve,
                                                               std::u16string label);
// Only animated parameters are touched; a new key holds the value the curve shows there.
std::unique_ptr<crl::Command<Project>> SetEffectParameterKeyframeAt(
    std::uint64_t sequenceId, std::vector<std::uint64_t> clipIds, std::uint64_t effectId,
    std::u16string path, std::int64_t time, bool add);

// No clamping. Refused for a value that is not finite. No command for no clips (as below).
std::unique_ptr<crl::Command<Project>> SetParameter(std::uint64_t sequenceId,
                                                    std::vector<std::uint64_t> clipIds,
                                                    ParamId parameter, double value,
                                                    std::int64_t time);
std::unique_ptr<crl::Command<Project>> SetParameterAnimated(std::uint64_t sequenceId,
                                                            std::vector<std::uint64_t> clipIds,
                                                            ParamId parameter, bool animated,
                                                            std::int64_t time);
std::unique_ptr<crl::Command<Project>> SetParameterKeyframeAt(std::uint64_t sequenceId,
                                                              std::vector<std::uint64_t> clipIds,
                                                              ParamId parameter, std::int64_t time,
                                                              bool add);
// The first listed clip takes the curves whole; every other clip only the value they show at
// the time, so clips at other places on the timeline are not given keys they cannot use.
// Refused when the sequence does not hold the first clip or a curve is not well formed. No
// command for no changes.
std::unique_ptr<crl::Command<Project>> SetParameterCurves(std::uint64_t sequenceId,
                                                          std::vector<std::uint64_t> clipIds,
                                                          std::vector<ParameterCurveChange> changes,
                                                          std::int64_t time, std::u16string label);

// The same values on every listed clip that is not audio. Refused for a value that is not
// finite. No command for no clips, no values or no gesture key.
std::unique_ptr<crl::Command<Project>> SetColorGradeParameters(std::uint64_t sequenceId,
                                                               std::vector<std::uint64_t> clipIds,
                                                               std::vector<ColorGradeValue> values,
                                                               std::int64_t time,
                                                               std::u16string gestureKey,
                                                               std::u16string label);
// Each clip its own values. No command for no grades or no label.
std::unique_ptr<crl::Command<Project>> SetColorGradeParametersEach(
    std::uint64_t sequenceId, std::vector<ClipColorGrade> grades, std::int64_t time,
    std::u16string label);

}  // namespace rhv::project::commands

namespace rhv::project::command_detail {

// The tick of a sequence time within the clip, pinned to the ends of the tick range.
std::int64_t ClipLocalTick(const Clip& clip, std::int64_t time);

// The walk of the edits over a selection: `edit` runs on each listed clip that an edit may
// change and answers whether it changed it. Applied when one changed; otherwise refused when a
// listed clip was gone or locked; otherwise nothing to change.
EditResult EditListedClips(Sequence& sequence, const std::vector<std::uint64_t>& clipIds,
                           const std::function<bool(Clip&)>& edit);

// Writes a clip parameter's curve through `change`, keeping the position path in step with the
// position keys and first centring an untouched clip's pivot on its picture when the parameter
// is a transform one. True when `change` changed the curve; the pivot alone does not count.
// `seedPivot` false leaves the pivot alone (key-only edits never move it).
bool ChangeClipParameter(const Project& project, const Sequence& sequence, Clip& clip,
                         ParamId parameter, bool seedPivot,
                         const std::function<bool(Curve&)>& change);

// Ids 0 to 6: position, scale, rotation and pivot.
bool IsTransformParameter(ParamId parameter);
bool IsPositionParameter(ParamId parameter);

}  // namespace rhv::project::command_detail
