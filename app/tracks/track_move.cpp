#include "app/tracks/track_move.h"

#include "project/commands/tracks/track_flags.h"

namespace rhv::app {

std::unique_ptr<crl::Command<project::Project>> MakeTrackMoveCommand(std::uint64_t sequenceId,
                                                                     const TrackMovePlan& plan) {
  // A refused plan holds −1 in both indices, so its indices are never looked at.
  if (!plan.valid || plan.toIndex == plan.fromIndex) return nullptr;
  return project::commands::MoveTrack(sequenceId, plan.trackId, plan.toIndex);
}

}  // namespace rhv::app
