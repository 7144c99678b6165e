#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project {

// Whether removing material leaves its gap. Any value but 1 leaves it.
enum class DeleteMode : std::int32_t {
  LeaveGap = 0,  // "Clear", "Lift"
  CloseGap = 1,  // "Ripple Delete", "Extract"
};

}  // namespace rhv::project

namespace rhv::project::commands {

// Moves everything from `at` on by `offset` on every unlocked track that is listed or
// sync-locked: clips that start at or after `at` (except the one `keep` names for that track)
// and transitions whose cut is at or after it. False when some track cannot follow because a
// clip or cut would leave the tick range; tracks may then have moved, and the caller refuses the
// whole edit (which puts them back) rather than leave that track out of sync.
[[nodiscard]] bool RippleShift(Sequence& sequence, const std::set<std::uint64_t>& trackIds,
                               std::int64_t at, std::int64_t offset,
                               const std::map<std::uint64_t, std::uint64_t>& keep);

// Removes the clips; "Ripple Delete" also closes each gap on the removed clips' tracks and on
// sync-locked tracks, the latest gap first. Clips on locked tracks are left. No command for an
// empty list.
std::unique_ptr<crl::Command<Project>> RemoveClips(std::uint64_t sequenceId,
                                                   std::vector<std::uint64_t> clipIds,
                                                   DeleteMode mode);

// Takes [start, end), snapped down to frames, out of every targeted unlocked track ("Lift"), and
// with "Extract" closes it there and on sync-locked tracks.
std::unique_ptr<crl::Command<Project>> RemoveRange(std::uint64_t sequenceId, std::int64_t start,
                                                   std::int64_t end, DeleteMode mode);

// Closes the gap [start, end) of the track, and the same stretch of every sync-locked track that
// is empty there.
std::unique_ptr<crl::Command<Project>> DeleteGap(std::uint64_t sequenceId, std::uint64_t trackId,
                                                 std::int64_t start, std::int64_t end);

}  // namespace rhv::project::commands
