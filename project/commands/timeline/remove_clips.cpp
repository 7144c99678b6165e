#include "project/commands/timeline/remove_clips.h"

#include <algorithm>
#include <utility>

#include "platform/time/saturating_ticks.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;
using crl::ticks::Int128;
using crl::ticks::SaturatingAdd;

// Moves the clips that start at or after `at` (but the kept one) and the cuts at or after it.
// A track where nothing moves is left as it is, and the clip list is sorted again only when the
// moved clips passed one that stayed: an edit costs what it moves, and the untouched tracks stay
// the very records the sequence's check already accepted. False when a clip or cut would leave
// the tick range: the track would fall out of step with the others, so the caller refuses.
bool ShiftTrackFrom(Track& track, std::int64_t at, std::int64_t offset, std::uint64_t keptClipId) {
  if (offset == 0) return true;
  bool anyCut = false;
  for (const Transition& t : *track->transitions) {
    if (t.cutPoint < at) continue;
    if (SaturatingAdd(t.cutPoint, offset) != Int128{t.cutPoint} + offset) return false;
    anyCut = true;
  }
  const auto first = static_cast<std::size_t>(track.LowerBoundIndex(at));
  if (first < track->clips->size() && !track.ShiftClipsFrom(at, offset, keptClipId, true))
    return false;
  if (anyCut) {
    for (Transition& t : track.DetachTransitions()) {
      if (t.cutPoint >= at) t.cutPoint += offset;
    }
  }
  if (first >= track->clips->size()) return true;
  const ClipList& clips = *track->clips;
  const auto earlier = [](const ClipHandle& a, const ClipHandle& b) {
    return a->timelineStart < b->timelineStart;
  };
  if (!std::is_sorted(clips.begin() + static_cast<std::ptrdiff_t>(first > 0 ? first - 1 : 0),
                      clips.end(), earlier)) {
    track.SortClips();
  }
  return true;
}

// Removed clips whose gaps close together: linked or grouped clips, or clips that end within a
// frame of each other.
struct RippleGroup {
  std::int64_t end = 0;
  std::int64_t shift = 0;
  std::set<std::uint64_t> tracks;
  std::uint64_t linkGroupId = 0;
  std::uint64_t groupId = 0;
};

void JoinRippleGroup(std::vector<RippleGroup>& groups, const Clip& clip, std::uint64_t trackId,
                     std::int64_t tolerance) {
  const std::int64_t end = ClipEnd(clip);
  for (RippleGroup& group : groups) {
    const bool sameLink = clip.linkGroupId != 0 && group.linkGroupId == clip.linkGroupId;
    const bool sameGroup = clip.groupId != 0 && group.groupId == clip.groupId;
    const Int128 apart = Int128{group.end} - end;
    const bool near = apart < tolerance && -apart < tolerance;
    if (!sameLink && !sameGroup && !near) continue;
    group.tracks.insert(trackId);
    group.end = std::max(group.end, end);
    group.shift = std::min(group.shift, -clip.timelineDuration);
    if (group.linkGroupId == 0) group.linkGroupId = clip.linkGroupId;
    if (group.groupId == 0) group.groupId = clip.groupId;
    return;
  }
  groups.push_back({end, -clip.timelineDuration, {trackId}, clip.linkGroupId, clip.groupId});
}

EditResult Remove(Sequence& sequence, const std::vector<std::uint64_t>& clipIds, DeleteMode mode) {
  const bool ripple = mode == DeleteMode::CloseGap;
  const std::int64_t tolerance = FrameTolerance(sequence->settings.frameRate);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> removals;  // track, clip
  std::vector<RippleGroup> groups;
  std::set<std::uint64_t> seen;
  for (std::uint64_t id : clipIds) {
    if (!seen.insert(id).second) continue;
    const Clip* clip = FindUnlockedClip(sequence, id);
    if (clip == nullptr) continue;
    const std::uint64_t trackId = (*sequence.FindTrackOfClip(id))->id;
    removals.emplace_back(trackId, id);
    if (ripple) JoinRippleGroup(groups, *clip, trackId, tolerance);
  }
  bool removed = false;
  for (const auto& [trackId, clipId] : removals) {
    Track* track = sequence.MutableTrack(trackId);
    removed = (track != nullptr && track->RemoveClip(clipId)) || removed;
  }
  if (!removed) return EditResult::Refused;
  if (ripple) {
    std::stable_sort(groups.begin(), groups.end(),
                     [](const RippleGroup& a, const RippleGroup& b) { return a.end > b.end; });
    for (const RippleGroup& group : groups) {
      if (!RippleShift(sequence, group.tracks, group.end, group.shift, {}))
        return EditResult::Refused;
    }
  }
  return EditResult::Applied;
}

// Splits the clip that strictly holds the tick; the right piece takes fresh ids.
void SplitAt(Project& project, Track& track, std::int64_t tick, crl::Rational rate) {
  const Clip* clip = track.ClipAtTime(tick);
  if (clip == nullptr || clip->timelineStart >= tick) return;
  const std::uint64_t rightId = track.SplitClipAt(tick, project.NextId(), rate);
  if (rightId != 0) ReissueEffectIds(project, track, rightId);
}

EditResult RemoveSpan(Project& project, Sequence& sequence, std::int64_t start, std::int64_t end,
                      DeleteMode mode) {
  const crl::Rational rate = sequence->settings.frameRate;
  const std::int64_t in = std::max<std::int64_t>(FrameFloor(start, rate), 0);
  const std::int64_t out = std::max(FrameFloor(end, rate), in);
  if (in == out) return EditResult::Refused;
  const bool extract = mode == DeleteMode::CloseGap;
  std::set<std::uint64_t> targets;
  bool changed = false;
  for (Track* track : sequence.MutableTracks()) {
    if ((*track)->locked || !(*track)->targeted) continue;
    targets.insert((*track)->id);
    SplitAt(project, *track, in, rate);
    SplitAt(project, *track, out, rate);
    std::vector<std::uint64_t> inside;
    for (const ClipHandle& clip : *(*track)->clips) {
      if (clip->timelineStart >= in && ClipEnd(*clip) <= out) inside.push_back(clip->id);
      if (extract && clip->timelineStart >= out) changed = true;
    }
    for (std::uint64_t id : inside)
      changed = track->RemoveClip(id) || changed;
  }
  if (!changed) return EditResult::NothingToChange;
  if (extract && !RippleShift(sequence, targets, out, in - out, {})) return EditResult::Refused;
  return EditResult::Applied;
}

EditResult CloseGap(Sequence& sequence, std::uint64_t trackId, std::int64_t start,
                    std::int64_t end) {
  const Track* track = sequence.FindTrack(trackId);
  if (track == nullptr || (*track)->locked || start < 0 || start >= end) {
    return EditResult::Refused;
  }
  const std::optional<TickInterval> gap = track->GapAt(start);
  if (!gap || gap->start != start || gap->end != end) return EditResult::Refused;
  std::set<std::uint64_t> affected{trackId};
  for (const Track* other : sequence.Tracks()) {
    if ((*other)->locked || !(*other)->syncLocked) continue;
    if (other->IsRangeFree(start, end - start, 0)) affected.insert((*other)->id);
  }
  for (Track* other : sequence.MutableTracks()) {
    if (affected.count((*other)->id) != 0 && !ShiftTrackFrom(*other, end, start - end, 0))
      return EditResult::Refused;
  }
  return EditResult::Applied;
}

}  // namespace

bool RippleShift(Sequence& sequence, const std::set<std::uint64_t>& trackIds, std::int64_t at,
                 std::int64_t offset, const std::map<std::uint64_t, std::uint64_t>& keep) {
  if (offset == 0) return true;
  for (Track* track : sequence.MutableTracks()) {
    if ((*track)->locked) continue;
    if (trackIds.count((*track)->id) == 0 && !(*track)->syncLocked) continue;
    const auto kept = keep.find((*track)->id);
    if (!ShiftTrackFrom(*track, at, offset, kept == keep.end() ? 0 : kept->second)) return false;
  }
  return true;
}

std::unique_ptr<crl::Command<Project>> RemoveClips(std::uint64_t sequenceId,
                                                   std::vector<std::uint64_t> clipIds,
                                                   DeleteMode mode) {
  if (clipIds.empty()) return nullptr;
  const bool ripple = mode == DeleteMode::CloseGap;
  return std::make_unique<command_detail::SequenceEdit>(
      ripple ? u"Ripple Delete" : u"Clear", sequenceId,
      [clipIds = std::move(clipIds), ripple](Project&, Sequence& sequence) {
        return Remove(sequence, clipIds, ripple ? DeleteMode::CloseGap : DeleteMode::LeaveGap);
      },
      true);
}

std::unique_ptr<crl::Command<Project>> RemoveRange(std::uint64_t sequenceId, std::int64_t start,
                                                   std::int64_t end, DeleteMode mode) {
  const bool extract = mode == DeleteMode::CloseGap;
  return std::make_unique<command_detail::SequenceEdit>(
      extract ? u"Extract" : u"Lift", sequenceId,
      [start, end, extract](Project& project, Sequence& sequence) {
        return RemoveSpan(project, sequence, start, end,
                          extract ? DeleteMode::CloseGap : DeleteMode::LeaveGap);
      },
      true);
}

std::unique_ptr<crl::Command<Project>> DeleteGap(std::uint64_t sequenceId, std::uint64_t trackId,
                                                 std::int64_t start, std::int64_t end) {
  return std::make_unique<command_detail::SequenceEdit>(
      u"Delete Gap", sequenceId,
      [trackId, start, end](Project&, Sequence& sequence) {
        return CloseGap(sequence, trackId, start, end);
      },
      true);
}

}  // namespace rhv::project::commands
