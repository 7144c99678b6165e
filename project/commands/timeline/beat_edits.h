#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "project/model/project.h"
#include "project/undo/command.h"

// Lining selected clips up with the beats of music on the timeline: cutting them at every beat
// inside them, or moving them so each starts on a beat. Beats come from audio clips that show
// them and whose media carries a beat analysis of the clip's stream.
namespace rhv::project::commands {

// Why a beat edit can or cannot be made; the values are what callers and automation store.
enum class BeatEditStatus : std::int32_t {
  Ready = 0,
  NoSelection = 1,
  NoBeatSource = 2,
  Analyzing = 3,  // a clip shows beats its media has no analysis for yet
  NoPulse = 4,    // an analysis found no beats
  NoBeatsInRange = 5,
  Locked = 6,
  NothingToDo = 7,
};

// "ready", "no_selection", ...; any value outside the table is "nothing_to_do".
std::string_view BeatEditStatusName(BeatEditStatus status);

struct BeatMove {
  std::uint64_t clipId = 0;
  std::uint64_t trackId = 0;
  std::int64_t from = 0;
  std::int64_t to = 0;

  friend bool operator==(const BeatMove&, const BeatMove&) = default;
};

struct BeatEditPlan {
  BeatEditStatus status = BeatEditStatus::Ready;
  std::vector<std::int64_t> beats;           // sorted, unique, each on the start of its frame
  std::vector<std::uint64_t> targetClipIds;  // the clips of every unlocked unit, ascending
  std::int64_t cuts = 0;
  std::int64_t clipsAffected = 0;  // clips cut at least once, or moves
  std::int64_t unplacedClips = 0;  // clips of units no beat was left for
  std::int64_t lockedClips = 0;    // clips of units with a clip on a locked track
  std::vector<BeatMove> moves;
};

// The beats of the sequence's beat-showing audio clips, on the timeline: each analysed beat
// inside a clip's source range, counted from its in point (its out point for a reversed clip)
// through its speed, appended to `beats` unsorted. Clips listed in `leaveOut` are passed over.
void CollectBeatGuides(const Project& project, const Sequence& sequence,
                       const std::vector<std::uint64_t>& leaveOut,
                       std::vector<std::int64_t>& beats);

// The same beats whose timeline tick lies in [from, to), each clip's in ascending timeline order;
// nothing when from is not before to.
void CollectBeatGuidesBetween(const Project& project, const Sequence& sequence,
                              const std::vector<std::uint64_t>& leaveOut, std::int64_t from,
                              std::int64_t to, std::vector<std::int64_t>& beats);

// The beat guides to draw over [from, to): sorted and once each. False, with none, when there are
// none or two of them would lie closer than `minSpacing` pixels at `ticksPerPixel` (the timeline
// then draws its regular grid).
bool CollectBeatGuidesInRange(const Project& project, const Sequence& sequence, std::int64_t from,
                              std::int64_t to, double ticksPerPixel, float minSpacing,
                              std::vector<std::int64_t>& beats);

// The selected clips that exist and every clip reachable from them through shared group or link
// group ids, however long the chain, each once, in ascending id order.
std::vector<std::uint64_t> ExpandSelectionWithGroups(const Sequence& sequence,
                                                     const std::vector<std::uint64_t>& clipIds);

// What cutting or distributing the selected clips would do, or why nothing can be done.
// Selected clips that are grouped or linked move and lock as one unit. Change nothing.
BeatEditPlan PlanCutOnBeats(const Sequence& sequence, const Project& project,
                            const std::vector<std::uint64_t>& clipIds);
BeatEditPlan PlanDistributeToBeats(const Sequence& sequence, const Project& project,
                                   const std::vector<std::uint64_t>& clipIds);

// Cuts every selected clip at every beat strictly inside it; the pieces of one linked cut share
// a fresh link group, as in an add edit. No command for no clips. "Cut on Beats".
std::unique_ptr<crl::Command<Project>> CutOnBeats(std::uint64_t sequenceId,
                                                  std::vector<std::uint64_t> clipIds);
// Moves the selected units, earliest first, each to start on the next beat where it fits
// without covering other clips; the music's own beats are never used to move it. No command
// for no clips. "Distribute to Beats".
std::unique_ptr<crl::Command<Project>> DistributeToBeats(std::uint64_t sequenceId,
                                                         std::vector<std::uint64_t> clipIds);

}  // namespace rhv::project::commands
