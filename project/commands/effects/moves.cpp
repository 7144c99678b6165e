#include "project/commands/effects/moves.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"
#include "project/commands/clips/track_helpers.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/sounds/graphic_sound_media.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

constexpr EffectType kTransform{0};

// A picture clip the move may change, or null.
const Clip* MovableClip(const Sequence& sequence, std::uint64_t clipId) {
  const Clip* clip = FindUnlockedClip(sequence, clipId);
  return clip == nullptr || clip->kind == ClipKind::Audio ? nullptr : clip;
}

double FrameSide(std::int32_t side) {
  return side < 2 ? 1.0 : static_cast<double>(side);
}

}  // namespace

void AddKineticMoveSound(Project& project, Sequence& sequence, std::uint64_t clipId,
                         KineticMove move, const GraphicSound& sound) {
  const Clip* picture = sequence.FindClip(clipId);
  if (picture == nullptr) return;
  const std::optional<std::int64_t> end =
      CheckedAdd(picture->timelineStart, picture->timelineDuration);
  if (!end) return;
  const std::int64_t anchor = KineticMoveEndsAtClipEnd(move) ? *end : picture->timelineStart;
  Clip clip;
  if (!MakeGraphicSoundClip(project, sound, anchor, clip)) return;
  clip.id = project.NextId();
  Track* target = nullptr;
  for (Track& track : sequence.MutableTracksOfKind(TrackKind::Audio)) {
    if (!track->locked && track.IsRangeFree(clip.timelineStart, clip.timelineDuration, 0)) {
      target = &track;
      break;
    }
  }
  if (target == nullptr) target = AppendTrack(project, sequence, TrackKind::Audio);
  if (target == nullptr) return;
  Clip& linked = *FindEditableClip(sequence, clipId).clip;
  if (linked.linkGroupId == 0) linked.linkGroupId = project.NextId();
  clip.linkGroupId = linked.linkGroupId;
  // The track pointer may have moved when the picture's track was made private: find it again.
  const std::uint64_t trackId = (*target)->id;
  sequence.MutableTrack(trackId)->InsertClip(std::move(clip));
}

std::unique_ptr<crl::Command<Project>> ApplyKineticAnimation(std::uint64_t sequenceId,
                                                             std::vector<std::uint64_t> clipIds,
                                                             KineticMove move,
                                                             KineticAnimationParams settings) {
  if (clipIds.empty()) return nullptr;
  return std::make_unique<command_detail::ProjectEdit>(
      u"Apply " + std::u16string(KineticMoveName(move)),
      [sequenceId, clipIds = std::move(clipIds), move,
       settings = std::move(settings)](Project& project) {
        Sequence* sequence = project.MutableSequence(sequenceId);
        if (sequence == nullptr) return EditResult::Refused;
        const double width = FrameSide((*sequence)->settings.width);
        const double height = FrameSide((*sequence)->settings.height);
        const GraphicSound* sound =
            settings.soundId.empty() ? nullptr : FindRegisteredGraphicSound(settings.soundId);
        bool any = false;
        for (const std::uint64_t id : clipIds) {
          const Clip* seen = MovableClip(*sequence, id);
          if (seen == nullptr || seen->timelineDuration <= 0) continue;
          Effect transform = MakeEffect(kTransform, project.NextId());
          transform.params =
              KineticMoveTransformParams(move, settings, seen->timelineDuration, width, height);
          InsertEffectInStageOrder(FindEditableClip(*sequence, id).clip->effects,
                                   std::move(transform));
          any = true;
          if (sound != nullptr) AddKineticMoveSound(project, *sequence, id, move, *sound);
        }
        return any ? EditResult::Applied : EditResult::Refused;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> ApplyApertureMove(std::uint64_t sequenceId,
                                                         std::vector<std::uint64_t> clipIds,
                                                         ApertureMove move) {
  if (clipIds.empty()) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      u"Apply " + std::u16string(ApertureMoveName(move)), sequenceId,
      [clipIds = std::move(clipIds), move](Project& project, Sequence& sequence) {
        bool any = false;
        for (const std::uint64_t id : clipIds) {
          const Clip* seen = MovableClip(sequence, id);
          if (seen == nullptr) continue;
          Effect aperture = MakeApertureMoveEffect(move, DefaultApertureMoveSettings(move),
                                                   seen->timelineDuration, project.NextId());
          InsertEffectInStageOrder(FindEditableClip(sequence, id).clip->effects,
                                   std::move(aperture));
          any = true;
        }
        return any ? EditResult::Applied : EditResult::Refused;
      },
      true);
}

}  // namespace rhv::project::commands
