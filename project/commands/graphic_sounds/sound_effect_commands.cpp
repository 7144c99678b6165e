#include "project/commands/graphic_sounds/sound_effect_commands.h"

#include <utility>

#include "project/commands/clips/track_helpers.h"
#include "project/commands/edits.h"
#include "project/commands/sounds/graphic_sound_media.h"
#include "project/commands/sounds/graphic_sounds.h"
#include "project/records/transition.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;
using command_detail::ProjectEdit;

// Whether the transition already plays the sound it names from a usable media item.
bool SoundInOrder(const Project& project, const Transition& transition) {
  if (transition.soundId.empty()) return transition.soundMediaId == 0;
  const MediaItem* media = project.FindMedia(transition.soundMediaId);
  return media != nullptr && !media->offline && media->audioStreams > 0;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> AddSoundEffect(std::uint64_t sequenceId, std::string soundId,
                                                      std::int64_t time, NewClipId newClipId) {
  return std::make_unique<ProjectEdit>(
      u"Add Sound Effect",
      [sequenceId, soundId = std::move(soundId), time,
       newClipId = std::move(newClipId)](Project& project) {
        const GraphicSound* sound = FindRegisteredGraphicSound(soundId);
        if (project.MutableSequence(sequenceId) == nullptr || sound == nullptr || time < 0) {
          return EditResult::Refused;
        }
        Clip clip;
        if (!MakeGraphicSoundClip(project, *sound, time, clip)) return EditResult::Refused;
        clip.id = project.NextId();
        Sequence& sequence = *project.MutableSequence(sequenceId);
        Track* track = nullptr;
        for (Track& candidate : sequence.MutableTracksOfKind(TrackKind::Audio)) {
          if (!candidate->locked &&
              candidate.IsRangeFree(clip.timelineStart, clip.timelineDuration, 0)) {
            track = &candidate;
            break;
          }
        }
        if (track == nullptr) track = AppendTrack(project, sequence, TrackKind::Audio);
        const std::uint64_t id = clip.id;
        if (track == nullptr || !track->InsertClip(std::move(clip))) return EditResult::Refused;
        if (newClipId) *newClipId = id;
        return EditResult::Applied;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> SetTransitionSound(std::uint64_t sequenceId,
                                                          std::uint64_t trackId,
                                                          std::uint64_t transitionId,
                                                          std::string soundId) {
  return std::make_unique<ProjectEdit>(
      u"Set Transition Sound",
      [sequenceId, trackId, transitionId, soundId = std::move(soundId)](Project& project) {
        Sequence* sequence = project.MutableSequence(sequenceId);
        Track* track = sequence != nullptr ? sequence->MutableTrack(trackId) : nullptr;
        if (track == nullptr || (*track)->locked) return EditResult::Refused;
        const Transition* present = track->FindTransition(transitionId);
        if (present == nullptr || IsAudioCrossfadeTransition(present->type)) {
          return EditResult::Refused;
        }
        if (present->soundId == soundId && SoundInOrder(project, *present)) {
          return EditResult::NothingToChange;
        }
        std::uint64_t mediaId = 0;
        if (!soundId.empty()) {
          const GraphicSound* sound = FindRegisteredGraphicSound(soundId);
          mediaId = sound != nullptr ? EnsureGraphicSoundMedia(project, *sound) : 0;
          if (mediaId == 0) return EditResult::Refused;
        }
        Transition& transition = *track->MutableTransition(transitionId);
        transition.soundId = soundId;
        transition.soundMediaId = mediaId;
        return EditResult::Applied;
      },
      true);
}

}  // namespace rhv::project::commands
