#include "project/commands/clips/clip_placement.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

#include "platform/time/saturating_ticks.h"
#include "project/commands/clips/track_helpers.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;
using crl::ticks::SaturatingAdd;

constexpr std::int32_t kLastClipKind = static_cast<std::int32_t>(ClipKind::Caption);

bool KindIsPlaceable(ClipKind kind) {
  const auto value = static_cast<std::int32_t>(kind);
  return value >= 0 && value <= kLastClipKind;
}

// A still image is fitted into the frame only while nobody has positioned it: its motion is not
// animated and sits at the origin, as a fresh clip record has it.
void SetUpMotion(const Project& project, const Sequence& sequence, Clip& clip) {
  Motion& motion = clip.motion;
  if (motion.IsAnimated() || motion.positionX.constant != 0.0 || motion.positionY.constant != 0.0) {
    return;
  }
  const SequenceSettings& settings = sequence->settings;
  const MediaItem* media = project.FindMedia(clip.sourceId);
  const bool still = media != nullptr && media->stillImage;
  if (clip.kind == ClipKind::Video && still && motion.scaleMode == ScaleMode::None) {
    motion.ResetToFit(settings.width, settings.height, media->width, media->height);
    return;
  }
  motion.Reset(settings.width, settings.height);
  if (still && media->width > 0 && media->height > 0) {
    motion.anchorX = Curve(media->width / 2.0);
    motion.anchorY = Curve(media->height / 2.0);
  }
}

// Placements with the same source range at the same start are one piece of media: its picture
// and its sound.
void LinkPlacements(Project& project, std::vector<ClipPlacement>& placements, bool linkBySource,
                    bool linkAll) {
  if (linkAll && placements.size() > 1) {
    const std::uint64_t id = project.NextId();
    for (ClipPlacement& placement : placements)
      placement.clip.linkGroupId = id;
    return;
  }
  if (!linkBySource) return;
  using SourceKey = std::tuple<std::uint64_t, std::int64_t, std::int64_t, std::int64_t>;
  std::map<SourceKey, std::vector<std::size_t>> groups;
  std::vector<SourceKey> order;
  for (std::size_t i = 0; i < placements.size(); ++i) {
    const Clip& clip = placements[i].clip;
    const SourceKey key{clip.sourceId, clip.sourceIn, clip.sourceOut, clip.timelineStart};
    auto& members = groups[key];
    if (members.empty()) order.push_back(key);
    members.push_back(i);
  }
  for (const SourceKey& key : order) {
    const std::vector<std::size_t>& members = groups[key];
    if (members.size() < 2) continue;
    const std::uint64_t id = project.NextId();
    for (std::size_t i : members)
      placements[i].clip.linkGroupId = id;
  }
}

// Binds the placements that ask for a new track to the tracks the request creates.
bool CreateRequestedTracks(Project& project, Sequence& sequence, const NewTrackRequest& request,
                           std::vector<ClipPlacement>& placements) {
  if (!request.tracks.empty()) {
    std::vector<std::pair<TrackKind, std::uint64_t>> created;
    for (const auto& [kind, position] : request.tracks) {
      Track* track = AddTrackAt(project, sequence, kind, position);
      if (track == nullptr) return false;
      created.emplace_back(kind, (*track)->id);
    }
    for (ClipPlacement& placement : placements) {
      if (!placement.onNewTrack) continue;
      if (placement.newTrackIndex < 0 ||
          static_cast<std::size_t>(placement.newTrackIndex) >= created.size()) {
        return false;
      }
      const auto& [kind, id] = created[static_cast<std::size_t>(placement.newTrackIndex)];
      if (!TrackAcceptsClipKind(kind, placement.clip.kind)) return false;
      placement.trackId = id;
    }
    return true;
  }
  Track* first = AddTrackAt(project, sequence, request.kind, request.index);
  if (first == nullptr) return false;
  const std::uint64_t firstId = (*first)->id;
  std::uint64_t secondId = 0;
  if (request.wantsSecond) {
    Track* second = AddTrackAt(project, sequence, request.secondKind, request.secondIndex);
    if (second == nullptr) return false;
    secondId = (*second)->id;
  }
  for (ClipPlacement& placement : placements) {
    if (!placement.onNewTrack) continue;
    if (TrackAcceptsClipKind(request.kind, placement.clip.kind)) {
      placement.trackId = firstId;
    } else if (secondId != 0 && TrackAcceptsClipKind(request.secondKind, placement.clip.kind)) {
      placement.trackId = secondId;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

void OpenInsertSpace(Project& project, Sequence& sequence, const std::set<std::uint64_t>& trackIds,
                     std::int64_t at, std::int64_t length) {
  if (length <= 0) return;
  const crl::Rational rate = sequence->settings.frameRate;
  for (Track* track : sequence.MutableTracks()) {
    if ((*track)->locked) continue;
    if (trackIds.count((*track)->id) == 0 && !(*track)->syncLocked) continue;
    const std::uint64_t rightId = project.NextId();
    track->InsertTime(at, length, rightId, rate);
    ReissueEffectIds(project, *track, rightId);
  }
}

bool PlaceClips(Project& project, Sequence& sequence, std::vector<ClipPlacement>& placements,
                EditMode mode, bool linkBySource, bool linkAll) {
  const crl::Rational rate = sequence->settings.frameRate;
  std::map<std::uint64_t, std::vector<std::pair<std::int64_t, std::int64_t>>> intervals;
  std::set<std::uint64_t> targets;
  std::int64_t smallestStart = crl::ticks::kTickMax;
  std::int64_t largestEnd = crl::ticks::kTickMin;
  for (ClipPlacement& placement : placements) {
    const Track* track = sequence.FindTrack(placement.trackId);
    if (track == nullptr || (*track)->locked) return false;
    Clip& clip = placement.clip;
    if (!KindIsPlaceable(clip.kind) || !TrackAcceptsClipKind((*track)->kind, clip.kind)) {
      return false;
    }
    if (project.FindSequence(clip.sourceId) != nullptr &&
        !project.CanNestSequence(sequence->id, clip.sourceId)) {
      return false;
    }
    clip.timelineStart = FrameFloor(clip.timelineStart, rate);
    clip.UpdateTimelineDuration(rate);
    if (clip.timelineDuration <= 0) return false;
    const std::int64_t end = ClipEnd(clip);
    intervals[placement.trackId].emplace_back(clip.timelineStart, end);
    targets.insert(placement.trackId);
    smallestStart = std::min(smallestStart, clip.timelineStart);
    largestEnd = std::max(largestEnd, end);
  }
  for (auto& [trackId, spans] : intervals) {
    std::sort(spans.begin(), spans.end());
    for (std::size_t i = 1; i < spans.size(); ++i) {
      if (spans[i].first < spans[i - 1].second) return false;
    }
  }
  if (mode == EditMode::Insert && !placements.empty()) {
    OpenInsertSpace(project, sequence, targets, smallestStart, largestEnd - smallestStart);
  }
  LinkPlacements(project, placements, linkBySource, linkAll);

  for (ClipPlacement& placement : placements) {
    Clip& clip = placement.clip;
    if (clip.id == 0) clip.id = project.NextId();
    if (clip.animatedImage.cycleDuration > 0) clip.UpdateTimelineDuration(rate);
    SetUpMotion(project, sequence, clip);
    for (Effect& effect : clip.effects) {
      if (effect.id == 0) effect.id = project.NextId();
    }
    Track* track = sequence.MutableTrack(placement.trackId);
    if (track == nullptr) return false;
    if (mode == EditMode::Insert) {
      if (!track->InsertClip(clip)) return false;
    } else {
      const std::uint64_t rightId = project.NextId();
      if (!track->PlaceClipOverwriting(clip, rightId, rate)) return false;
      ReissueEffectIds(project, *track, rightId);
    }
  }
  return true;
}

std::unique_ptr<crl::Command<Project>> AddClips(std::uint64_t sequenceId,
                                                std::vector<ClipPlacement> placements,
                                                EditMode mode, bool linkBySource,
                                                std::optional<NewTrackRequest> newTrack,
                                                std::u16string label, bool linkAll) {
  if (placements.empty()) return nullptr;
  for (const ClipPlacement& placement : placements) {
    if (placement.trackId == 0 && !placement.onNewTrack) return nullptr;
    if (placement.clip.timelineDuration <= 0) return nullptr;
    if (placement.onNewTrack && !newTrack) return nullptr;
  }
  if (newTrack && newTrack->tracks.empty() && newTrack->wantsSecond &&
      newTrack->secondKind == newTrack->kind) {
    return nullptr;
  }
  if (label.empty()) {
    label = newTrack ? u"Add Track and Clip" : mode == EditMode::Insert ? u"Insert" : u"Overwrite";
  }
  const EditMode placeMode = mode == EditMode::Insert ? EditMode::Insert : EditMode::Overwrite;
  return std::make_unique<command_detail::SequenceEdit>(
      std::move(label), sequenceId,
      [placements = std::move(placements), placeMode, linkBySource, newTrack, linkAll](
          Project& project, Sequence& sequence) mutable {
        std::vector<ClipPlacement> working = placements;
        if (newTrack && !CreateRequestedTracks(project, sequence, *newTrack, working)) {
          return EditResult::Refused;
        }
        return PlaceClips(project, sequence, working, placeMode, linkBySource, linkAll)
                   ? EditResult::Applied
                   : EditResult::Refused;
      },
      true);
}

}  // namespace rhv::project::commands
