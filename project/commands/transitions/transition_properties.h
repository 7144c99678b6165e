#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "catalog/transitions/transition_types.h"
#include "project/model/project.h"
#include "project/records/transition.h"
#include "project/undo/command.h"

// Commands that change one transition where it is. Each finds the track and the transition by
// id and refuses a missing or locked track or a transition the track does not hold.
namespace rhv::project::commands {

// "Delete Transition".
std::unique_ptr<crl::Command<Project>> RemoveTransition(std::uint64_t sequenceId,
                                                        std::uint64_t trackId,
                                                        std::uint64_t transitionId);
// The parameters its type (or package) starts with. "Reset Transition".
std::unique_ptr<crl::Command<Project>> ResetTransitionParameters(std::uint64_t sequenceId,
                                                                 std::uint64_t trackId,
                                                                 std::uint64_t transitionId);
// Refused where the transition would no longer fit. "Set Transition Alignment".
std::unique_ptr<crl::Command<Project>> SetTransitionAlignment(std::uint64_t sequenceId,
                                                              std::uint64_t trackId,
                                                              std::uint64_t transitionId,
                                                              TransitionAlignment alignment);
// The duration rounded down to whole frames; refused below one frame or where it would not fit.
// "Set Transition Duration".
std::unique_ptr<crl::Command<Project>> SetTransitionDuration(std::uint64_t sequenceId,
                                                             std::uint64_t trackId,
                                                             std::uint64_t transitionId,
                                                             std::int64_t duration);
// Freezes a picture transition at the phase (0 to 1; the current one when none is given), or
// lets it play. "Freeze Transition" or "Unfreeze Transition".
std::unique_ptr<crl::Command<Project>> SetTransitionFreeze(std::uint64_t sequenceId,
                                                           std::uint64_t trackId,
                                                           std::uint64_t transitionId, bool freeze,
                                                           std::optional<double> freezePhase);
// Another type of the same domain, keeping the cut, duration and alignment and the values of
// parameters both types name alike. A Smart Transition takes a built-in package and is seeded
// from it. "Set Transition Type: " and the type's name.
std::unique_ptr<crl::Command<Project>> SetTransitionType(std::uint64_t sequenceId,
                                                         std::uint64_t trackId,
                                                         std::uint64_t transitionId,
                                                         TransitionType type, std::string package);

}  // namespace rhv::project::commands
