#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "project/commands/edits.h"
#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// One flag of one track to set.
struct TrackFlagChange {
  std::uint64_t trackId = 0;
  TrackFlag flag = TrackFlag::Enabled;
  bool value = false;
};

// Sets the flag; a locked track may still change its flags. Locking also takes the track out of
// the targeted tracks and moves the active track off it; a locked track cannot be targeted.
command_detail::EditResult SetTrackFlagMutator(const TrackFlagChange& change, Sequence& sequence);

// Moves the track to the index (clamped into the group) inside its group: it ends there and the
// tracks between shift by one. The second value says whether the group holds the track.
std::pair<command_detail::EditResult, bool> MoveTrackInGroup(std::vector<Track>& group,
                                                             std::uint64_t trackId,
                                                             std::int32_t index);

// The undo label of a flag change: "Mute Track", "Unlock Track" and so on; "Track State" for a
// flag number that names none.
std::u16string TrackFlagLabel(TrackFlag flag, bool value);

// The track commands that run them. MoveTrack refuses a missing or locked track.
std::unique_ptr<crl::Command<Project>> SetTrackFlag(std::uint64_t sequenceId, std::uint64_t trackId,
                                                    TrackFlag flag, bool value);
std::unique_ptr<crl::Command<Project>> MoveTrack(std::uint64_t sequenceId, std::uint64_t trackId,
                                                 std::int32_t index);

}  // namespace rhv::project::commands
