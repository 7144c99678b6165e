// A finished take lands on the timeline as one undoable edit, each file at the moment it was
// recorded; the user then keeps it or discards it.
#include <algorithm>
#include <optional>

#include "app/capture/capture_service.h"
#include "app/context/editor_context.h"
#include "project/capture/capture_layout.h"
#include "project/commands/clips/clip_placement.h"
#include "project/commands/clips/media_placements.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "platform/text/text_conversion.h"
#include "project/sequences/sequence.h"

namespace rhv::app {
namespace {

using project::command_detail::EditResult;

constexpr const char16_t* kTakeLabel = u"Capture";

// Gives the placements that ask for a new track theirs: one track per source and kind. Video
// sources are walked from the last, so the first source in rack order ends on the highest
// track; a new sequence's own first track goes to the first that needs one.
void AssignPlacementTracks(project::Project& project, project::Sequence& sequence,
                           std::vector<project::commands::ClipPlacement>& placements,
                           const std::vector<std::uint64_t>& sourceIds, bool newSequence) {
  const auto needsTrack = [&](const project::commands::ClipPlacement& placement) {
    return placement.onNewTrack || (newSequence && placement.trackId == 0);
  };
  std::vector<std::uint64_t> videoSources;
  std::vector<std::uint64_t> audioSources;
  for (std::size_t i = 0; i < placements.size(); ++i) {
    if (!needsTrack(placements[i])) continue;
    auto& list = placements[i].clip.kind == project::ClipKind::Audio ? audioSources : videoSources;
    if (std::find(list.begin(), list.end(), sourceIds[i]) == list.end()) {
      list.push_back(sourceIds[i]);
    }
  }
  std::vector<std::pair<std::uint64_t, std::uint64_t>> videoTracks;  // source, track
  std::vector<std::pair<std::uint64_t, std::uint64_t>> audioTracks;
  const auto assign = [&](std::uint64_t source, project::TrackKind kind, bool first,
                          std::vector<std::pair<std::uint64_t, std::uint64_t>>& out) {
    const auto& group = sequence.TracksOfKind(kind);
    if (first && newSequence && !group.empty()) {
      out.emplace_back(source, group.front()->id);
      return;
    }
    const std::uint64_t id = project.NextId();
    const std::u16string name =
        (kind == project::TrackKind::Video ? u"V" : u"A") +
        crl::platform::WidenText(std::to_string(group.size() + 1));
    if (kind == project::TrackKind::Video) {
      sequence.AddVideoTrack(id, name);
    } else {
      sequence.AddAudioTrack(id, name);
    }
    project::RepairActiveTrack(sequence);
    out.emplace_back(source, id);
  };
  for (std::size_t i = videoSources.size(); i-- > 0;) {
    assign(videoSources[i], project::TrackKind::Video, i + 1 == videoSources.size(), videoTracks);
  }
  for (std::size_t i = 0; i < audioSources.size(); ++i) {
    assign(audioSources[i], project::TrackKind::Audio, i == 0, audioTracks);
  }
  for (std::size_t i = 0; i < placements.size(); ++i) {
    if (!needsTrack(placements[i])) continue;
    const auto& tracks =
        placements[i].clip.kind == project::ClipKind::Audio ? audioTracks : videoTracks;
    for (const auto& [source, track] : tracks) {
      if (source == sourceIds[i]) placements[i].trackId = track;
    }
    placements[i].onNewTrack = false;
  }
}

// A file of a source ends where the next file of that source begins (a switch keeps writing
// the frames already queued for a moment), so that files of one track never overlap: the later
// file wins. A file left with nothing is dropped.
void EndFilesAtTheirSuccessors(std::vector<project::commands::ClipPlacement>& placements,
                               std::vector<std::uint64_t>& sourceIds, crl::Rational rate) {
  for (project::commands::ClipPlacement& placement : placements) {
    placement.clip.timelineStart = project::commands::FrameFloor(placement.clip.timelineStart, rate);
    placement.clip.UpdateTimelineDuration(rate);
  }
  std::vector<bool> dropped(placements.size(), false);
  for (std::size_t i = 0; i < placements.size(); ++i) {
    project::Clip& clip = placements[i].clip;
    for (std::size_t j = i + 1; j < placements.size(); ++j) {
      const project::Clip& next = placements[j].clip;
      if (placements[j].trackId != placements[i].trackId || sourceIds[j] != sourceIds[i]) continue;
      if (next.timelineStart < clip.timelineStart || project::ClipEnd(clip) <= next.timelineStart) {
        continue;
      }
      const std::int64_t kept = next.timelineStart - clip.timelineStart;
      if (kept <= 0) {
        dropped[i] = true;
        break;
      }
      clip.sourceOut = clip.sourceIn + kept;
      clip.UpdateTimelineDuration(rate);
    }
  }
  for (std::size_t i = placements.size(); i-- > 0;) {
    if (!dropped[i]) continue;
    placements.erase(placements.begin() + static_cast<std::ptrdiff_t>(i));
    sourceIds.erase(sourceIds.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Overwrites, linking each file's clips, and all of them together when asked.
EditResult PlaceTakeClips(project::Project& project, project::Sequence& sequence,
                          std::vector<project::commands::ClipPlacement> placements,
                          std::vector<std::uint64_t> sourceIds, bool newSequence, bool linkAll) {
  AssignPlacementTracks(project, sequence, placements, sourceIds, newSequence);
  EndFilesAtTheirSuccessors(placements, sourceIds, sequence->settings.frameRate);
  return project::commands::PlaceClips(project, sequence, placements,
                                       project::EditMode::Overwrite, true, linkAll)
             ? EditResult::Applied
             : EditResult::Refused;
}

}  // namespace

PlacementCallbacks GuardPlacement(
    std::weak_ptr<int> alive, std::u16string closedText,
    std::function<std::unique_ptr<crl::Command<project::Project>>(
        const project::Project&, const std::vector<std::uint64_t>&, std::u16string&)>
        build,
    std::function<void(const std::vector<std::uint64_t>&)> finished) {
  PlacementCallbacks callbacks;
  callbacks.build = [alive, closedText, build = std::move(build)](
                        const project::Project& project,
                        const std::vector<std::uint64_t>& mediaIds,
                        std::u16string& error) -> std::unique_ptr<crl::Command<project::Project>> {
    if (alive.expired()) {
      error = closedText;
      return nullptr;
    }
    return build(project, mediaIds, error);
  };
  callbacks.done = [alive, finished = std::move(finished)](std::vector<std::uint64_t> mediaIds) {
    if (!alive.expired()) finished(mediaIds);
  };
  return callbacks;
}

std::unique_ptr<crl::Command<project::Project>> BuildCapturePlacement(
    const project::Project& project, const std::vector<std::uint64_t>& mediaIds,
    const CapturePlacementPlan& plan, std::u16string& error) {
  if (mediaIds.empty()) {
    error = u"The take produced no media.";
    return nullptr;
  }
  const bool newSequence = plan.newSequence;
  std::u16string destinationName = plan.destinationName;
  project::SequenceSettings destination = plan.destinationSettings;
  NormalizeDestination(destinationName, destination);
  destination.name = destinationName;
  std::int32_t frameWidth = destination.width;
  std::int32_t frameHeight = destination.height;
  if (!newSequence) {
    const project::Sequence* target = project.FindSequence(plan.sequenceId);
    if (target == nullptr) {
      error = u"The sequence the take was recording into is gone.";
      return nullptr;
    }
    frameWidth = (*target)->settings.width;
    frameHeight = (*target)->settings.height;
  }

  std::vector<project::commands::ClipPlacement> placements;
  std::vector<std::uint64_t> sourceIds;
  for (const CaptureSource& source : plan.sources) {
    if (!source.enabled) continue;
    const bool video = IsVideoKind(source.kind);
    for (const CaptureTakeFile& file : plan.files) {
      if (file.sourceId != source.id) continue;
      const project::MediaItem* media = project.FindMediaByPath(file.path);
      if (media == nullptr) continue;
      const std::int64_t in = file.offsetTicks < 0 ? -file.offsetTicks : 0;
      const std::int64_t start = std::max<std::int64_t>(file.offsetTicks, 0) + plan.startTicks;
      if (in >= media->duration) continue;
      std::vector<project::commands::ClipPlacement> made = project::commands::BuildClipPlacements(
          *media, in, media->duration, start, video ? source.trackId : 0,
          video ? 0 : source.trackId, video && source.toNewTrack, !video && source.toNewTrack,
          std::nullopt, -1, 1, false);
      for (project::commands::ClipPlacement& placement : made) {
        if (placement.clip.kind == project::ClipKind::Audio) {
          placement.clip.audio.gainDb = project::Curve(static_cast<double>(source.gainDb));
        } else {
          ApplyCaptureLayout(placement.clip, source.layout, frameWidth, frameHeight, media->width,
                             media->height);
        }
        placements.push_back(std::move(placement));
        sourceIds.push_back(source.id);
      }
    }
  }
  if (placements.empty()) {
    error = u"The take produced nothing that could be placed.";
    return nullptr;
  }
  const bool linkAll = placements.size() > 1;

  if (newSequence) {
    return std::make_unique<project::command_detail::ProjectEdit>(
        kTakeLabel,
        [placements, sourceIds, destination, linkAll](project::Project& edited) mutable {
          const std::uint64_t id =
              edited
                  .AddSequence(destination.name, destination.frameRate, destination.width,
                               destination.height, destination.sampleRate,
                               project::SequenceKind::Timeline, 0)
                  .Detach()
                  .id;
          project::Sequence& sequence = *edited.MutableSequence(id);
          sequence.Detach().settings = destination;
          edited.SetActiveSequenceId(id);
          return PlaceTakeClips(edited, sequence, placements, sourceIds, true, linkAll);
        },
        true);
  }
  return std::make_unique<project::command_detail::SequenceEdit>(
      kTakeLabel, plan.sequenceId,
      [placements, sourceIds, linkAll](project::Project& edited,
                                       project::Sequence& sequence) mutable {
        return PlaceTakeClips(edited, sequence, placements, sourceIds, false, linkAll);
      },
      true);
}

std::unique_ptr<crl::Command<project::Project>> CaptureService::BuildPlacement(
    const project::Project& project, const std::vector<std::uint64_t>& mediaIds,
    std::u16string& error) const {
  const CapturePlacementPlan plan{state_.newSequence, state_.destinationName,
                                  state_.destinationSettings, takeSequence_, takeStartTicks_,
                                  state_.sources, pendingPlacements_};
  return BuildCapturePlacement(project, mediaIds, plan, error);
}

void CaptureService::ForgetPlacement() {
  placementDeadline_ = 0;
  state_.placed = false;
  placedUndoPosition_ = 0;
  placedUndoDepth_ = 0;
  placedItemIds_.clear();
}

void CaptureService::ReturnToIdle() {
  state_.takePaths.clear();
  pendingPlacements_.clear();
  state_.takeName.clear();
  state_.sourceStatus.clear();
  state_.phase = CapturePhase::Idle;
  keepWhenPlaced_ = false;
  state_.canKeep = false;
  state_.canDiscard = false;
  ForgetPlacement();
  UpdateCommandFlags();
  state_.message = u"Ready";
}

void CaptureService::ReviewUnplaced(const std::u16string& detailLead,
                                    const std::u16string& notice) {
  placementDeadline_ = 0;
  state_.phase = CapturePhase::Review;
  state_.canStart = false;
  state_.canStop = false;
  state_.canKeep = true;
  state_.canDiscard = true;
  ForgetPlacement();
  SetMessage(u"Take files kept", detailLead + takeFolderPath_);
  PostTakeNotice(notice);
}

void CaptureService::RequestPlacement() {
  placementDeadline_ = 0;
  if (editor_.ProjectGeneration() != takeProjectIdentity_) {
    ReviewUnplaced(u"The project changed before the take was placed. Its files are in ",
                   u"The project changed before the take was placed, so its clips were never "
                   u"added to a sequence.");
    return;
  }
  placementDeadline_ =
      crl::audio::SteadyNow() + dependencies_.placementTimeoutMs * 1'000'000;
  PlacementCallbacks callbacks = GuardPlacement(
      liveness_, u"Capture closed before the take was placed.",
      [this](const project::Project& project, const std::vector<std::uint64_t>& mediaIds,
             std::u16string& error) { return BuildPlacement(project, mediaIds, error); },
      [this](const std::vector<std::uint64_t>& mediaIds) { PlacementFinished(mediaIds); });
  if (!editor_.RequestTransactionalMediaImport(state_.takePaths, 0, kTakeLabel,
                                               std::move(callbacks.build),
                                               std::move(callbacks.done), kTakeLabel)) {
    ReviewUnplaced(u"The take could not be imported. Its files are in ",
                   u"The take recorded, but the project would not import it.");
  }
}

void CaptureService::PlacementFinished(const std::vector<std::uint64_t>& mediaIds) {
  if (mediaIds.empty()) {
    ReviewUnplaced(u"The take could not be placed. Its files are in ",
                   u"The take recorded, but its clips could not be added to the sequence.");
    return;
  }
  placementDeadline_ = 0;
  state_.phase = CapturePhase::Review;
  state_.placed = true;
  state_.canKeep = true;
  state_.canDiscard = true;
  state_.canStart = false;
  state_.canStop = false;
  placedUndoPosition_ = editor_.History().Position();
  placedUndoDepth_ = editor_.History().Count();
  placedItemIds_ = mediaIds;
  state_.message = u"Take ready: keep or discard";
  PostTakeNotice({});
}

void CaptureService::PlacementTimedOut() {
  liveness_ = std::make_shared<int>(0);
  ReviewUnplaced(u"The take could not be placed in time. Its files are in ",
                 u"The take recorded, but the project never answered the request to place it.");
}

void CaptureService::PostTakeNotice(const std::u16string& message) {
  if (message.empty() && endedEarlySummary_.empty() && stoppedSourceLines_.empty()) return;
  CaptureTakeNotice notice;
  notice.id = nextNoticeId_++;
  notice.takeName = state_.takeName;
  notice.folder = takeFolderPath_;
  notice.mediaKept = !state_.takePaths.empty();
  notice.placed = message.empty();
  notice.stoppedSources = stoppedSourceLines_;
  if (!message.empty()) {
    notice.title = u"Take Not Placed";
    notice.summary = endedEarlySummary_.empty() ? message : endedEarlySummary_ + u" " + message;
    notice.recovery = notice.mediaKept
                          ? u"Keep leaves the recorded files where they are, and File > Import "
                            u"Media adds them to the project. Discard deletes them."
                          : u"Nothing was written to disk. Check the sources in the rack, then "
                            u"record again.";
  } else if (!endedEarlySummary_.empty()) {
    notice.title = u"Recording Ended Early";
    notice.summary = endedEarlySummary_;
    notice.recovery = endedEarlyRecovery_;
  } else {
    notice.title = u"A Source Stopped During the Take";
    notice.summary = u"The rest of the take was placed on the sequence without it.";
    notice.recovery = u"Check that source in the rack before the next take.";
  }
  state_.takeFailure = std::move(notice);
}

void CaptureService::UpdateReview() {
  if (!state_.placed) {
    state_.canDiscard = true;
    return;
  }
  std::u16string reason;
  const bool can = editor_.CanDiscardTake(kTakeLabel, takeProjectIdentity_, placedUndoPosition_,
                                          placedUndoDepth_, placedItemIds_, &reason);
  if (can == state_.canDiscard) return;
  state_.canDiscard = can;
  if (can) {
    state_.message = u"Take ready: keep or discard";
  } else {
    SetMessage(u"Take kept", reason);
  }
}

bool CaptureService::ResolveTake(std::int32_t mode) {
  if (state_.phase == CapturePhase::Placing && mode == 0) {
    if (endReason_ == EndReason::Normal) {
      keepWhenPlaced_ = true;
      return true;
    }
    state_.detail = u"This take did not start, so there is nothing to keep.";
    return false;
  }
  if (state_.phase != CapturePhase::Review) {
    state_.detail = u"There is no take to resolve.";
    return false;
  }
  if (mode == 1) {
    std::u16string reason;
    if (!editor_.DiscardTake(kTakeLabel, takeProjectIdentity_, placedUndoPosition_,
                             placedUndoDepth_, placedItemIds_, state_.takePaths, takeFolderPath_,
                             &reason)) {
      SetMessage(u"Take kept",
                 reason.empty() ? u"The take could not be discarded from the current project state."
                                : reason);
      state_.canDiscard = false;
      return false;
    }
  } else if (mode != 0) {
    state_.detail = u"There is no take to resolve.";
    return false;
  }
  state_.elapsedSeconds = 0;
  state_.takeStartTicks = 0;
  ReturnToIdle();
  state_.detail.clear();
  return true;
}

void CaptureService::KeepTake() {
  if (state_.phase == CapturePhase::Review) {
    ResolveTake(0);
  } else if (state_.phase == CapturePhase::Placing) {
    keepWhenPlaced_ = true;
  }
}

}  // namespace rhv::app
