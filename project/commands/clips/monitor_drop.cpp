#include "project/commands/clips/monitor_drop.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "project/commands/clips/clip_placement.h"
#include "project/commands/clips/media_placements.h"
#include "project/commands/clips/track_helpers.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

std::u16string Label(ProgramDropMode mode) {
  switch (mode) {
    case ProgramDropMode::InsertBefore:
      return u"Insert Before";
    case ProgramDropMode::Insert:
      return u"Insert";
    case ProgramDropMode::InsertAfter:
      return u"Insert After";
    case ProgramDropMode::Overlay:
      return u"Overlay";
    case ProgramDropMode::Replace:
      return u"Replace";
    default:
      return u"Overwrite";
  }
}

// The first targeted unlocked track of the kind, or null.
const Track* TargetTrack(const Sequence& sequence, TrackKind kind) {
  for (const Track& track : sequence.TracksOfKind(kind)) {
    if (track->targeted && !track->locked) return &track;
  }
  return nullptr;
}

// The first unlocked track of the kind free over the range, else a new one.
std::uint64_t FreeTrack(Project& project, Sequence& sequence, TrackKind kind, std::int64_t start,
                        std::int64_t length) {
  for (const Track& track : sequence.TracksOfKind(kind)) {
    if (!track->locked && track.IsRangeFree(start, length, 0)) return track->id;
  }
  const Track* added = AppendTrack(project, sequence, kind);
  return added == nullptr ? 0 : (*added)->id;
}

std::uint64_t IdOf(const Track* track) {
  return track == nullptr ? 0 : (*track)->id;
}

struct Drop {
  const MediaItem* media = nullptr;
  std::int64_t in = 0;
  std::int64_t out = 0;
  bool video = false;
  bool audio = false;
};

// The clips a replace covers: the selection (the first usable selected clip with what is
// grouped or linked with it), else what lies under the playhead; at most one per track.
std::vector<std::pair<std::uint64_t, const Clip*>> ReplaceTargets(
    const Sequence& sequence, const ProgramDropRequest& request, const Drop& drop,
    const Track* videoTarget, const Track* audioTarget, std::int64_t t) {
  std::vector<std::pair<std::uint64_t, const Clip*>> targets;
  const auto qualifies = [&](const Clip* clip) {
    return clip != nullptr && ((clip->kind == ClipKind::Video && drop.video) ||
                               (clip->kind == ClipKind::Audio && drop.audio));
  };
  const auto add = [&](std::uint64_t clipId) {
    const Track* track = sequence.FindTrackOfClip(clipId);
    const Clip* clip = sequence.FindClip(clipId);
    if (track == nullptr || (*track)->locked || !qualifies(clip)) return false;
    for (const auto& [trackId, _] : targets) {
      if (trackId == (*track)->id) return false;
    }
    targets.emplace_back((*track)->id, clip);
    return true;
  };
  for (const std::uint64_t id : request.selectedClipIds) {
    if (!add(id)) continue;
    for (const std::uint64_t partner : sequence.ClipsGroupedWith(id))
      add(partner);
    break;
  }
  if (targets.empty()) {
    for (const Track* target : {videoTarget, audioTarget}) {
      if (target == nullptr) continue;
      const Clip* clip = target->ClipAtTime(t);
      if (qualifies(clip)) targets.emplace_back((*target)->id, clip);
    }
  }
  return targets;
}

EditResult Replace(Project& project, Sequence& sequence, const ProgramDropRequest& request,
                   const Drop& drop, const Track* videoTarget, const Track* audioTarget,
                   std::int64_t t) {
  const auto targets = ReplaceTargets(sequence, request, drop, videoTarget, audioTarget, t);
  if (targets.empty()) return EditResult::Refused;
  const std::int64_t start = targets.front().second->timelineStart;
  const std::int64_t length = targets.front().second->timelineDuration;
  if (length < 1) return EditResult::Refused;
  if (!drop.media->stillImage && drop.media->duration - drop.in < length) {
    return EditResult::Refused;
  }
  std::uint64_t videoTrack = 0;
  std::uint64_t audioTrack = 0;
  for (const auto& [trackId, clip] : targets) {
    if (clip->timelineStart != start || clip->timelineDuration != length) continue;
    if (clip->kind == ClipKind::Video) videoTrack = trackId;
    if (clip->kind == ClipKind::Audio) audioTrack = trackId;
  }
  std::vector<ClipPlacement> placements =
      BuildClipPlacements(*drop.media, drop.in, drop.in + length, start, videoTrack, audioTrack,
                          false, false, std::nullopt, -1, 1, false);
  if (placements.empty()) return EditResult::Refused;
  return PlaceClips(project, sequence, placements, EditMode::Overwrite, true, false)
             ? EditResult::Applied
             : EditResult::Refused;
}

EditResult DropMedia(Project& project, Sequence& sequence, const ProgramDropRequest& request,
                     ProgramDropMode mode) {
  Drop drop;
  for (const std::uint64_t id : request.mediaIds) {
    drop.media = project.FindMedia(id);
    if (drop.media != nullptr) break;
  }
  if (drop.media == nullptr) return EditResult::Refused;
  const MediaItem& media = *drop.media;
  drop.video = !request.audioOnly && media.videoStreams >= 1;
  drop.audio = !request.videoOnly && media.audioStreams >= 1;
  if (!drop.video && !drop.audio) return EditResult::Refused;
  const std::int64_t end = std::max<std::int64_t>(media.duration, 0);
  drop.in = std::clamp<std::int64_t>(request.sourceIn == kUnsetSourcePoint ? 0 : request.sourceIn,
                                     0, end);
  drop.out = std::clamp<std::int64_t>(
      request.sourceOut == kUnsetSourcePoint ? end : request.sourceOut, 0, end);
  if (drop.in >= drop.out) return EditResult::Refused;

  const Track* videoTarget = drop.video ? TargetTrack(sequence, TrackKind::Video) : nullptr;
  const Track* audioTarget = drop.audio ? TargetTrack(sequence, TrackKind::Audio) : nullptr;
  std::int64_t t = std::max<std::int64_t>(request.time, 0);

  if (mode == ProgramDropMode::InsertBefore || mode == ProgramDropMode::InsertAfter) {
    const Clip* under = videoTarget != nullptr ? videoTarget->ClipAtTime(t) : nullptr;
    if (under == nullptr && audioTarget != nullptr) under = audioTarget->ClipAtTime(t);
    if (under != nullptr) {
      t = mode == ProgramDropMode::InsertBefore
              ? under->timelineStart
              : CheckedAdd(under->timelineStart, under->timelineDuration).value_or(t);
    }
    mode = ProgramDropMode::Insert;
  }
  if (mode == ProgramDropMode::Replace) {
    return Replace(project, sequence, request, drop, videoTarget, audioTarget, t);
  }

  std::uint64_t videoTrack = IdOf(videoTarget);
  std::uint64_t audioTrack = IdOf(audioTarget);
  if (mode == ProgramDropMode::Overlay) {
    const std::int64_t length = DefaultClipDuration(media, drop.in, drop.out);
    videoTrack = drop.video ? FreeTrack(project, sequence, TrackKind::Video, t, length) : 0;
    audioTrack = drop.audio ? FreeTrack(project, sequence, TrackKind::Audio, t, length) : 0;
  }
  std::vector<ClipPlacement> placements =
      BuildClipPlacements(media, drop.in, drop.out, t, videoTrack, audioTrack, false, false,
                          std::nullopt, -1, 1, false);
  if (placements.empty()) return EditResult::Refused;
  const EditMode placing = mode == ProgramDropMode::Insert ? EditMode::Insert : EditMode::Overwrite;
  return PlaceClips(project, sequence, placements, placing, true, false) ? EditResult::Applied
                                                                         : EditResult::Refused;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> ProgramMonitorDrop(std::uint64_t sequenceId,
                                                          ProgramDropRequest request,
                                                          ProgramDropMode mode) {
  if (request.mediaIds.empty() || (request.videoOnly && request.audioOnly)) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      Label(mode), sequenceId,
      [request = std::move(request), mode](Project& project, Sequence& sequence) {
        return DropMedia(project, sequence, request, mode);
      },
      true);
}

}  // namespace rhv::project::commands
