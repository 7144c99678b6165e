#include "project/commands/clips/visualization_clips.h"

#include <utility>

#include "catalog/effects/make_effect.h"
#include "catalog/music_visualization/visualization_params.h"
#include "catalog/music_visualization/visualization_presets.h"
#include "project/commands/clips/generated_clips.h"
#include "project/commands/clips/track_helpers.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;


Clip Companion(Project& project, const Sequence& sequence, const Clip& audio,
               const VisualizationPlacement& placement) {
  Clip clip;
  clip.id = project.NextId();
  clip.kind = ClipKind::Visualization;
  clip.sourceId = audio.sourceId;
  clip.streamIndex = audio.streamIndex;
  clip.sourceIn = audio.sourceIn;
  clip.sourceOut = audio.sourceOut;
  clip.timelineStart = audio.timelineStart;
  clip.speed = audio.speed;
  clip.freezeFrame = audio.freezeFrame;
  clip.freezeSourceTick = audio.freezeSourceTick;
  clip.timelineDuration = clip.ComputeTimelineDuration(sequence->settings.frameRate);
  clip.name = audio.name;
  clip.labelColor = audio.labelColor;
  clip.blankColor = crl::Color{0.0f, 0.0f, 0.0f, 0.0f};
  clip.motion.Reset(sequence->settings.width, sequence->settings.height);
  // Its parameters come from the visualization catalogue, which this edit may be first to need.
  RegisterMusicVisualizationDefaults();
  Effect effect = MakeEffect(kMusicVisualizationEffectType, project.NextId());
  if (!placement.parameters.empty()) effect.params = placement.parameters;
  if (EffectParam* style = effect.FindParam(u"Style"); style != nullptr) {
    style->value = Curve(static_cast<double>(placement.style));
  }
  if (placement.parameters.empty()) SetVisualizationStyle(effect, placement.style);
  clip.effects.push_back(std::move(effect));
  return clip;
}

// The track the companion goes to, or null to refuse.
Track* Destination(Project& project, Sequence& sequence, const Clip& clip,
                   const VisualizationPlacement& placement, std::vector<std::uint64_t>& created) {
  if (placement.onNewTrack) {
    for (const std::uint64_t id : created) {
      Track* track = sequence.MutableTrack(id);
      if (track != nullptr && track->IsRangeFree(clip.timelineStart, clip.timelineDuration, 0)) {
        return track;
      }
    }
    Track* added = AppendTrack(project, sequence, TrackKind::Video);
    if (added != nullptr) created.push_back((*added)->id);
    return added;
  }
  if (placement.trackId == 0) {
    return FindTrackAbove(project, sequence, clip.timelineStart, clip.timelineDuration);
  }
  Track* track = sequence.MutableTrack(placement.trackId);
  if (track == nullptr || (*track)->kind != TrackKind::Video || (*track)->locked ||
      !track->IsRangeFree(clip.timelineStart, clip.timelineDuration, 0)) {
    return nullptr;
  }
  return track;
}

}  // namespace

std::uint64_t LinkedVisualizationOf(const Sequence& sequence, std::uint64_t clipId) {
  const Clip* audio = sequence.FindClip(clipId);
  if (audio == nullptr || audio->kind != ClipKind::Audio || audio->linkGroupId == 0) return 0;
  for (const std::uint64_t id : sequence.ClipsGroupedWith(clipId)) {
    const Clip* other = sequence.FindClip(id);
    if (other != nullptr && other->kind == ClipKind::Visualization &&
        other->sourceId == audio->sourceId && other->streamIndex == audio->streamIndex) {
      return id;
    }
  }
  return 0;
}

bool HasLinkedVisualization(const Sequence& sequence, std::uint64_t clipId) {
  return LinkedVisualizationOf(sequence, clipId) != 0;
}

std::unique_ptr<crl::Command<Project>> AddVisualization(std::uint64_t sequenceId,
                                                        std::vector<std::uint64_t> clipIds,
                                                        VisualizationPlacement placement) {
  if (sequenceId == 0 || clipIds.empty()) return nullptr;
  return std::make_unique<command_detail::ProjectEdit>(
      u"Add Music Visualization",
      [sequenceId, clipIds = std::move(clipIds),
       placement = std::move(placement)](Project& project) {
        Sequence* sequence = project.MutableSequence(sequenceId);
        if (sequence == nullptr) return EditResult::Refused;
        std::vector<std::uint64_t> created;
        bool any = false;
        for (const std::uint64_t id : clipIds) {
          const Clip* audio = FindUnlockedClip(*sequence, id);
          if (audio == nullptr || audio->kind != ClipKind::Audio || audio->sourceId == 0 ||
              (audio->linkGroupId != 0 && HasLinkedVisualization(*sequence, id)) ||
              audio->timelineDuration <= 0) {
            continue;
          }
          Clip clip = Companion(project, *sequence, *audio, placement);
          Track* track = Destination(project, *sequence, clip, placement, created);
          if (track == nullptr || (*track)->locked) return EditResult::Refused;
          const std::uint64_t trackId = (*track)->id;
          Clip& linked = *FindEditableClip(*sequence, id).clip;
          if (linked.linkGroupId == 0) linked.linkGroupId = project.NextId();
          clip.linkGroupId = linked.linkGroupId;
          if (!sequence->MutableTrack(trackId)->InsertClip(std::move(clip))) {
            return EditResult::Refused;
          }
          any = true;
        }
        return any ? EditResult::Applied : EditResult::Refused;
      },
      true);
}

}  // namespace rhv::project::commands
