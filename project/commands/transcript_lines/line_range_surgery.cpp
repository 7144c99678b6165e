#include "project/commands/transcript_lines/line_range_surgery.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "platform/time/saturating_ticks.h"
#include "project/commands/common/command_support.h"
#include "project/commands/timeline/remove_clips.h"

namespace rhv::project::commands {
namespace {

using crl::ticks::SaturatingAdd;
using crl::ticks::SaturatingSub;

bool InSource(std::int64_t tick, std::int64_t in, std::int64_t out) {
  return tick >= in && tick < out;
}

// Each piece of a cut transcript keeps what its own source shows.
void DivideTranscript(Clip& left, Clip& right) {
  const auto toRight = [&right](std::int64_t tick) {
    return InSource(tick, right.sourceIn, right.sourceOut);
  };
  const Transcript whole = left.transcript;
  left.transcript.words.clear();
  right.transcript.words.clear();
  for (const TranscriptWord& word : whole.words)
    (toRight(word.sourceStart) ? right : left).transcript.words.push_back(word);
  left.transcript.breakTicks.clear();
  right.transcript.breakTicks.clear();
  for (std::int64_t tick : whole.breakTicks)
    (toRight(tick) ? right : left).transcript.breakTicks.push_back(tick);
  left.transcript.cueStyleOverrides.clear();
  right.transcript.cueStyleOverrides.clear();
  for (const TranscriptCueStyleOverride& entry : whole.cueStyleOverrides)
    (toRight(entry.sourceStart) ? right : left).transcript.cueStyleOverrides.push_back(entry);
}

std::set<std::uint64_t> Ordered(const TrackIdSet& trackIds) {
  return {trackIds.begin(), trackIds.end()};
}

}  // namespace

std::int64_t RemovedBefore(const std::vector<LineRange>& ranges, std::int64_t tick) {
  std::int64_t removed = 0;
  for (const LineRange& range : ranges) {
    if (tick <= range.start) break;
    removed = SaturatingAdd(removed, std::min(tick, range.end) - range.start);
  }
  return removed;
}

std::int64_t RippledTime(const std::vector<LineRange>& ranges, std::int64_t tick) {
  return SaturatingSub(tick, RemovedBefore(ranges, tick));
}

bool SplitTracksAt(Project& project, Sequence& sequence, const TrackIdSet& trackIds,
                   std::int64_t time) {
  for (std::uint64_t id : trackIds) {
    if (sequence.FindTrack(id) == nullptr) return false;
  }
  const crl::Rational rate = sequence->settings.frameRate;
  // Right pieces by the link group of the clip they were cut from.
  std::map<std::uint64_t, std::vector<std::pair<std::uint64_t, std::uint64_t>>> byLink;
  for (std::uint64_t id : Ordered(trackIds)) {
    Track& track = *sequence.MutableTrack(id);
    const Clip* clip = track.ClipAtTime(time);
    if (clip == nullptr || clip->timelineStart >= time) continue;
    const std::uint64_t leftId = clip->id;
    const std::uint64_t linkGroupId = clip->linkGroupId;
    const std::uint64_t rightId = track.SplitClipAt(time, project.NextId(), rate);
    if (rightId == 0) continue;
    ReissueEffectIds(project, track, rightId);
    if (track.FindClip(leftId)->kind == ClipKind::Transcript) {
      DivideTranscript(*track.MutableClip(leftId), *track.MutableClip(rightId));
    }
    byLink[linkGroupId].emplace_back(id, rightId);
  }
  for (const auto& [linkGroupId, pieces] : byLink) {
    const std::uint64_t newLink = linkGroupId != 0 && pieces.size() >= 2 ? project.NextId() : 0;
    for (const auto& [trackId, clipId] : pieces)
      sequence.MutableTrack(trackId)->MutableClip(clipId)->linkGroupId = newLink;
  }
  return true;
}

bool RemoveClipsWithin(Sequence& sequence, const TrackIdSet& trackIds, const LineRange& range) {
  for (std::uint64_t id : Ordered(trackIds)) {
    Track* track = sequence.MutableTrack(id);
    if (track == nullptr) return false;
    std::vector<std::uint64_t> inside;
    for (const ClipHandle& clip : *(*track)->clips) {
      if (clip->timelineStart >= range.start && ClipEnd(*clip) <= range.end) {
        inside.push_back(clip->id);
      }
    }
    for (std::uint64_t clipId : inside)
      track->RemoveClip(clipId);
  }
  return true;
}

RippleDeleteResult RippleDeleteTimeRanges(Project& project, Sequence& sequence,
                                          const TrackIdSet& trackIds,
                                          const std::vector<LineRange>& ranges) {
  if (trackIds.empty()) return RippleDeleteResult::Failed;
  const Sequence before = sequence;
  for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
    if (range->end <= range->start) continue;
    if (!SplitTracksAt(project, sequence, trackIds, range->end) ||
        !SplitTracksAt(project, sequence, trackIds, range->start) ||
        !RemoveClipsWithin(sequence, trackIds, *range)) {
      return RippleDeleteResult::Failed;
    }
    if (!RippleShift(sequence, Ordered(trackIds), range->end, range->start - range->end, {}))
      return RippleDeleteResult::Failed;
  }
  // Ranges over empty stretches after the last clip move nothing.
  for (std::uint64_t id : trackIds) {
    const Track* now = sequence.FindTrack(id);
    const Track* was = before.FindTrack(id);
    if (now != nullptr && was != nullptr && !now->SharesDataWith(*was)) {
      return RippleDeleteResult::Removed;
    }
  }
  return RippleDeleteResult::NothingRemoved;
}

std::vector<TranscriptGroup> ShiftTranscriptGroupsAfterDelete(
    const std::vector<TranscriptGroup>& groups, const std::vector<LineRange>& ranges) {
  std::vector<TranscriptGroup> shifted;
  shifted.reserve(groups.size());
  for (TranscriptGroup group : groups) {
    group.start = RippledTime(ranges, group.start);
    group.end = RippledTime(ranges, group.end);
    if (group.start < group.end) shifted.push_back(std::move(group));
  }
  return shifted;
}

std::vector<TranscriptGroup> MoveTranscriptGroups(const std::vector<TranscriptGroup>& groups,
                                                  const std::vector<LineRange>& ranges,
                                                  std::int64_t destination) {
  std::int64_t block = 0;
  std::int64_t before = 0;
  for (const LineRange& range : ranges) {
    block = SaturatingAdd(block, range.end - range.start);
    if (range.end <= destination) before = SaturatingAdd(before, range.end - range.start);
  }
  const std::int64_t drop = SaturatingSub(destination, before);
  std::vector<TranscriptGroup> moved;
  moved.reserve(groups.size());
  for (TranscriptGroup group : groups) {
    std::int64_t offset = 0;
    const auto holder = std::find_if(ranges.begin(), ranges.end(), [&](const LineRange& range) {
      if (group.start >= range.start && group.end <= range.end) return true;
      offset += range.end - range.start;
      return false;
    });
    if (holder != ranges.end()) {
      const std::int64_t length = group.end - group.start;
      group.start = SaturatingAdd(drop, offset + (group.start - holder->start));
      group.end = SaturatingAdd(group.start, length);
      moved.push_back(std::move(group));
      continue;
    }
    group.start = RippledTime(ranges, group.start);
    group.end = RippledTime(ranges, group.end);
    if (group.start >= group.end) continue;
    if (group.start >= drop) group.start = SaturatingAdd(group.start, block);
    if (group.end > drop) group.end = SaturatingAdd(group.end, block);
    moved.push_back(std::move(group));
  }
  std::stable_sort(moved.begin(), moved.end(),
                   [](const TranscriptGroup& a, const TranscriptGroup& b) {
                     return a.start != b.start ? a.start < b.start : a.end > b.end;
                   });
  return moved;
}

}  // namespace rhv::project::commands
