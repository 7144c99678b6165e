#include "project/commands/parameters/clip_parameters.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/time/saturating_ticks.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project {

bool CenterAnchorOnPicture(const Project& project, const Sequence& sequence, Clip& clip) {
  if (clip.kind == ClipKind::Audio || clip.kind == ClipKind::Transcript) return false;
  const SequenceSettings& frame = sequence->settings;
  if (!clip.motion.IsIdentity(frame.width, frame.height)) return false;
  std::int32_t width = frame.width;
  std::int32_t height = frame.height;
  if (clip.kind == ClipKind::Video) {
    const MediaItem* media = project.FindMedia(clip.sourceId);
    if (media != nullptr && media->width > 0 && media->height > 0) {
      width = media->width;
      height = media->height;
    }
  } else if (clip.kind == ClipKind::Nested) {
    if (const Sequence* nested = project.FindSequence(clip.sourceId)) {
      width = (*nested)->settings.width;
      height = (*nested)->settings.height;
    }
  }
  const double x = std::max(width, 1) / 2.0;
  const double y = std::max(height, 1) / 2.0;
  const Curve centredX(x);
  const Curve centredY(y);
  if (clip.motion.anchorX == centredX && clip.motion.anchorY == centredY) return false;
  clip.motion.anchorX = centredX;
  clip.motion.anchorY = centredY;
  return true;
}

}  // namespace rhv::project

namespace rhv::project::command_detail {

ParameterEdit::ParameterEdit(std::u16string label, std::uint64_t sequenceId, std::uint64_t clipId,
                             ParamId param, std::int64_t time, Mutator mutator)
    : ClipValueEdit(std::move(label), sequenceId, clipId, static_cast<std::uint64_t>(param), u"",
                    time, std::move(mutator)) {}

}  // namespace rhv::project::command_detail

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

bool IsPosition(ParamId param) {
  return param == ParamId::PositionX || param == ParamId::PositionY;
}

// The curve with the value written at the clip-local time: the constant of an unkeyed curve, a
// key of a keyed one. True when that changed the curve.
bool WriteAt(Curve& curve, double value, std::int64_t localTime) {
  Curve written = curve;
  if (written.keys.empty()) {
    written.constant = value;
  } else {
    written.SetValueAt(localTime, value);
  }
  if (written == curve) return false;
  curve = std::move(written);
  return true;
}

std::int64_t LocalTime(const Clip& clip, std::int64_t time) {
  // A time too far from the clip for ticks to hold lands at the end of the range.
  return CheckedSub(time, clip.timelineStart)
      .value_or(time < 0 ? crl::ticks::kTickMin : crl::ticks::kTickMax);
}

// The seven numbers of a UV edit, in the order they are written.
constexpr std::optional<double> UvTransformEdit::*kUvNumbers[] = {
    &UvTransformEdit::offsetU,   &UvTransformEdit::offsetV, &UvTransformEdit::velocityU,
    &UvTransformEdit::velocityV, &UvTransformEdit::tileU,   &UvTransformEdit::tileV,
    &UvTransformEdit::rotation};

std::u16string ParamLabel(std::u16string_view prefix, ParamId param) {
  return std::u16string(prefix) + std::u16string(ParamIdName(param));
}

}  // namespace

std::unique_ptr<crl::Command<Project>> SetParameter(std::uint64_t sequenceId, std::uint64_t clipId,
                                                    ParamId param, double value,
                                                    std::int64_t time) {
  return std::make_unique<command_detail::ParameterEdit>(
      ParamLabel(u"Set ", param), sequenceId, clipId, param, time,
      [clipId, param, value, time](Project& project, Sequence& sequence) {
        // A value that is not a number would be stored and played as it is.
        if (!std::isfinite(value)) return EditResult::Refused;
        const Clip* found = FindUnlockedClip(sequence, clipId);
        if (found == nullptr || FindParamCurve(*found, param) == nullptr) {
          return EditResult::Refused;
        }
        Clip& clip = *FindEditableClip(sequence, clipId).clip;
        if (static_cast<std::int32_t>(param) <= static_cast<std::int32_t>(ParamId::PivotY)) {
          CenterAnchorOnPicture(project, sequence, clip);
        }
        const std::vector<std::int64_t> keyTimes = clip.motion.KeyTimes();
        if (!WriteAt(*FindParamCurve(clip, param), value, LocalTime(clip, time))) {
          // The sequence edit puts back a pivot centred above as well.
          return EditResult::NothingToChange;
        }
        if (IsPosition(param)) clip.motion.SyncSpatialKeys(keyTimes);
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> ResetParameter(std::uint64_t sequenceId,
                                                      std::vector<std::uint64_t> clipIds,
                                                      ParamId param) {
  if (clipIds.empty()) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      ParamLabel(u"Reset ", param), sequenceId,
      [ids = std::move(clipIds), param](Project&, Sequence& sequence) {
        Clip fresh;
        fresh.motion.Reset(sequence->settings.width, sequence->settings.height);
        const Curve* found = FindParamCurve(fresh, param);
        if (found == nullptr) return EditResult::Refused;
        const Curve defaults(found->constant);
        return WalkClips(sequence, ids,
                         [param, &defaults](const Clip& clip, const ClipEditor& edit) {
                           const Curve* current = FindParamCurve(clip, param);
                           if (current == nullptr ||
                               (current->keys.empty() && current->constant == defaults.constant)) {
                             return false;
                           }
                           Clip& changed = edit();
                           const std::vector<std::int64_t> keyTimes = changed.motion.KeyTimes();
                           *FindParamCurve(changed, param) = defaults;
                           if (IsPosition(param)) changed.motion.SyncSpatialKeys(keyTimes);
                           return true;
                         });
      },
      true);
}

std::unique_ptr<crl::Command<Project>> SetUvTransform(std::uint64_t sequenceId,
                                                      std::vector<std::uint64_t> clipIds,
                                                      UvTransformEdit edit, std::int64_t time) {
  bool any = edit.enabled.has_value() || edit.wrap.has_value();
  for (const auto member : kUvNumbers)
    any = any || (edit.*member).has_value();
  if (clipIds.empty() || !any) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      u"Set UV Transform", sequenceId,
      [ids = std::move(clipIds), edit, time](Project&, Sequence& sequence) {
        for (const auto member : kUvNumbers) {
          if ((edit.*member).has_value() && !std::isfinite(*(edit.*member))) {
            return EditResult::Refused;
          }
        }
        return WalkClips(sequence, ids, [&](const Clip& clip, const ClipEditor& editor) {
          UvTransform uv = clip.motion.uv;
          bool changed = false;
          if (edit.enabled && uv.enabled != *edit.enabled) {
            uv.enabled = *edit.enabled;
            changed = true;
          }
          if (edit.wrap && uv.wrap != *edit.wrap) {
            uv.wrap = *edit.wrap;
            changed = true;
          }
          Curve* curves[] = {&uv.offsetU, &uv.offsetV, &uv.velocityU, &uv.velocityV,
                             &uv.tileU,   &uv.tileV,   &uv.rotation};
          const std::int64_t local = LocalTime(clip, time);
          for (std::size_t i = 0; i < std::size(kUvNumbers); ++i) {
            const std::optional<double>& value = edit.*kUvNumbers[i];
            if (value) changed = WriteAt(*curves[i], *value, local) || changed;
          }
          if (!changed) return false;
          editor().motion.uv = std::move(uv);
          return true;
        });
      },
      true);
}

}  // namespace rhv::project::commands
