#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "catalog/aperture_moves/aperture_moves.h"
#include "catalog/kinetic_moves/kinetic_moves.h"
#include "project/commands/sounds/graphic_sounds.h"
#include "project/model/project.h"
#include "project/undo/command.h"

// Ready-made animations put on picture clips as one new keyed effect each: kinetic moves (a
// Transform effect moving and scaling the picture, with an optional sound under the clip) and
// aperture moves (an Aperture effect framing it).
namespace rhv::project::commands {

// A Transform effect keyed for the move on every listed picture clip that has a length, after
// any it already has; with a sound that the program carries, the sound goes under each such
// clip, linked to it. A sound that is not found is left out and the move still applies. Audio
// clips, clips gone and clips on locked tracks are passed over; refused when no clip took the
// move. No command for no clips. "Apply " and the move's name.
std::unique_ptr<crl::Command<Project>> ApplyKineticAnimation(std::uint64_t sequenceId,
                                                             std::vector<std::uint64_t> clipIds,
                                                             KineticMove move,
                                                             KineticAnimationParams settings);

// An Aperture effect keyed for the move, with the move's own settings, on every listed picture
// clip, passing over the same clips. "Apply " and the move's name.
std::unique_ptr<crl::Command<Project>> ApplyApertureMove(std::uint64_t sequenceId,
                                                         std::vector<std::uint64_t> clipIds,
                                                         ApertureMove move);

// Places the move's sound for the clip: its alignment point on the clip's start (on its end
// for moves that leave the frame), on the first unlocked audio track with room or on a new
// one, in the clip's link group. Nothing changes when the sound cannot be placed.
void AddKineticMoveSound(Project& project, Sequence& sequence, std::uint64_t clipId,
                         KineticMove move, const GraphicSound& sound);

}  // namespace rhv::project::commands
