#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "project/commands/edits.h"
#include "project/commands/transcript_lines/transcript_cut.h"
#include "project/model/project.h"

// The timeline work behind cutting a sequence by its lines: cuts across a set of tracks, ripple
// deletion of ranges, and how transcript groups follow the material. Ranges given here are
// normalised (ascending, apart, never empty).
namespace rhv::project::commands {

using TrackIdSet = std::unordered_set<std::uint64_t>;

// The part of the ranges that lies before the tick.
std::int64_t RemovedBefore(const std::vector<LineRange>& ranges, std::int64_t tick);
// Where a tick lands once the ranges are taken out: a tick inside a range goes to its start.
std::int64_t RippledTime(const std::vector<LineRange>& ranges, std::int64_t tick);

// Cuts the clip that strictly holds the time on each track of the set; the right piece takes a
// fresh id and fresh effect ids. Right pieces of a link group cut in two or more places here
// share a new link group, others leave theirs; a transcript's words, breaks and cue styles go
// with the piece whose source holds them. False when a track of the set is missing.
bool SplitTracksAt(Project& project, Sequence& sequence, const TrackIdSet& trackIds,
                   std::int64_t time);

// Removes the clips that lie wholly inside the range from each track of the set; false when a
// track is missing.
bool RemoveClipsWithin(Sequence& sequence, const TrackIdSet& trackIds, const LineRange& range);

enum class RippleDeleteResult : std::int32_t { Failed = 0, NothingRemoved = 1, Removed = 2 };

// Takes the ranges out of the set's tracks, the latest first, closing each gap.
RippleDeleteResult RippleDeleteTimeRanges(Project& project, Sequence& sequence,
                                          const TrackIdSet& trackIds,
                                          const std::vector<LineRange>& ranges);

// A mutator's answer to a ripple delete: Applied when material was removed.
command_detail::EditResult RippleDeleteEditResult(RippleDeleteResult result);

// Groups after the ranges were deleted: both ends ripple, and groups left empty are dropped.
std::vector<TranscriptGroup> ShiftTranscriptGroupsAfterDelete(
    const std::vector<TranscriptGroup>& groups, const std::vector<LineRange>& ranges);

// Groups after the ranges' material moved as one block to `destination` (a time before the
// lift; one inside a range counts as that range's start): a group inside one range moves with
// it, the others close around the lift and open around the drop point, one spanning the drop
// point stretching over the block; sorted by start, longer first on equal starts.
std::vector<TranscriptGroup> MoveTranscriptGroups(const std::vector<TranscriptGroup>& groups,
                                                  const std::vector<LineRange>& ranges,
                                                  std::int64_t destination);

// The union of the ranges: sorted, empty ones dropped, overlapping or touching ones joined.
std::vector<LineRange> MergeTimeRanges(std::vector<LineRange> ranges);

}  // namespace rhv::project::commands
