#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/time/rational.h"
#include "project/model/project.h"
#include "project/undo/command.h"

// Cutting a sequence by the lines of its transcript: a line is a stretch of the sequence's own
// timeline, [start, end) in ticks. Lines are deleted with their gaps closed, or moved elsewhere,
// on every unlocked track at once; locked tracks are left as they are. Named, coloured groups of
// lines are kept on the sequence and follow the material they name.
namespace rhv::project::commands {

struct LineRange {
  std::int64_t start = 0;
  std::int64_t end = 0;

  friend bool operator==(const LineRange&, const LineRange&) = default;
};

// Floored to the frame grid (not below 0), sorted, empty ones dropped, and touching or
// overlapping ones joined: ascending, apart and never empty.
std::vector<LineRange> NormalizeLineRanges(std::vector<LineRange> ranges, crl::Rational rate);

enum class TranscriptCutStatus : std::int32_t {
  Ready = 0,
  NoSequence = 1,  // set by callers without an open sequence, never by the planner
  NoLines = 2,
  NothingToRemove = 3,
  TrackLocked = 4,
  BadDestination = 5,
};

// The sentence the transcript-cut panel and the automation tools show for a status.
const char16_t* TranscriptCutStatusText(TranscriptCutStatus status);

// What a delete or move would do, worked out before any command is built.
struct TranscriptCutPlan {
  TranscriptCutStatus status = TranscriptCutStatus::NoLines;
  std::int64_t removed = 0;            // ticks of the normalised ranges together
  std::int64_t resultingDuration = 0;  // the sequence's duration afterwards
  std::uint64_t lockedTracksKept = 0;  // locked tracks that hold clips, left as they are
  std::vector<LineRange> ranges;       // normalised
};

// The ids of every unlocked track of every kind; counts the locked tracks that hold a clip into
// `lockedWithClips` when given.
std::unordered_set<std::uint64_t> CollectUnlockedTracks(const Sequence& sequence,
                                                        std::uint64_t* lockedWithClips);

TranscriptCutPlan PlanTranscriptCut(const Sequence& sequence, const std::vector<LineRange>& ranges);
TranscriptCutPlan PlanTranscriptLineDelete(const Sequence& sequence,
                                           const std::vector<LineRange>& ranges);
// A move keeps the duration; a destination inside the lines is refused, and one that would put
// a single range back where it is moves nothing.
TranscriptCutPlan PlanTranscriptLineMove(const Sequence& sequence,
                                         const std::vector<LineRange>& ranges,
                                         std::int64_t destination);

// A new sequence for cutting a media item by its words: the item's picture, sound and an empty
// transcript clip, linked, on V1, A1 and a transcript track, filed in the bin. The name is the
// item's when none is given; the new sequence's id is written to the cell when there is one.
std::unique_ptr<crl::Command<Project>> CreateTranscriptCutSequence(
    std::uint64_t mediaId, std::uint64_t binId, std::u16string name,
    std::shared_ptr<std::uint64_t> createdSequenceId);

std::unique_ptr<crl::Command<Project>> DeleteTranscriptLines(std::uint64_t sequenceId,
                                                             std::vector<LineRange> ranges);
// The lines' material is lifted out, the gaps closed, and dropped as one block at the
// destination (a time of the sequence before the lift), pushing what lies there later.
std::unique_ptr<crl::Command<Project>> MoveTranscriptLines(std::uint64_t sequenceId,
                                                           std::vector<LineRange> ranges,
                                                           std::int64_t destination);
// A group from the first line's start to the last line's end, named "Group" when no name is
// given; its id is written to the cell when there is one.
std::unique_ptr<crl::Command<Project>> GroupTranscriptLines(
    std::uint64_t sequenceId, std::vector<LineRange> ranges, std::u16string name,
    std::shared_ptr<std::uint64_t> createdGroupId);
std::unique_ptr<crl::Command<Project>> UngroupTranscriptGroup(std::uint64_t sequenceId,
                                                              std::uint64_t groupId);
// Collapsing changes nothing that plays.
std::unique_ptr<crl::Command<Project>> SetTranscriptGroupCollapsed(std::uint64_t sequenceId,
                                                                   std::uint64_t groupId,
                                                                   bool collapsed);
std::unique_ptr<crl::Command<Project>> SetTranscriptGroupColor(std::uint64_t sequenceId,
                                                               std::uint64_t groupId,
                                                               std::int32_t color);
std::unique_ptr<crl::Command<Project>> SetTranscriptGroupName(std::uint64_t sequenceId,
                                                              std::uint64_t groupId,
                                                              std::u16string name);

}  // namespace rhv::project::commands
