#pragma once

#include <cstdint>
#include <memory>

#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// Carries a transition, with its id and every setting, to the cut at the start of the frame that
// holds `cutPoint`, on its own track (target 0) or another unlocked track of the same kind. Where
// the new cut has less source than the transition needs it is shortened to what there is; where
// the clips cannot hold it, or the cut has a transition, the move is refused and the transition
// stays. Labelled "Move Transition".
std::unique_ptr<crl::Command<Project>> MoveTransitionToCut(std::uint64_t sequenceId,
                                                           std::uint64_t trackId,
                                                           std::uint64_t transitionId,
                                                           std::uint64_t targetTrackId,
                                                           std::int64_t cutPoint);

}  // namespace rhv::project::commands
