#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/transitions/transition_types.h"
#include "project/commands/transitions/transition_fit.h"
#include "project/model/project.h"
#include "project/records/transition.h"
#include "project/undo/command.h"

// Adding a transition at a cut as one step. A picture transition whose clips are linked to
// sound clips meeting at the same cut brings a constant-power crossfade on those audio tracks,
// so picture and sound change together.
namespace rhv::project::commands {

// Places the transition at the cut, moved down to the start of its frame, on the track or, for
// track id 0, on every targeted track of its kind that has room; a duration of 0 or less is one
// second. Type 57 with a package places that built-in package. A sound id names a sound the
// program carries, for a picture transition; a freeze phase given alone freezes the
// transition. Refused when nothing is placed, when the sound is not carried, or when a
// following audio track cannot take its crossfade. "Add " and the transition's name.
std::unique_ptr<crl::Command<Project>> AddTransition(
    std::uint64_t sequenceId, std::uint64_t trackId, std::int64_t cutPoint, TransitionType type,
    std::int64_t duration, TransitionAlignment alignment, std::string package, std::string soundId,
    std::optional<bool> freeze, std::optional<double> freezePhase);

// Whether AddTransition would place anything, and why not; changes nothing.
TransitionPlacement PlanTransition(const Project& project, const Sequence& sequence,
                                   std::uint64_t trackId, std::int64_t cutPoint,
                                   TransitionType type, std::int64_t duration,
                                   TransitionAlignment alignment);

// The audio tracks holding clips linked to the clips that end or start at the cut of the video
// track, and that end or start there too; in track order, each once.
std::vector<std::uint64_t> LinkedAudioTracksAtCut(const Sequence& sequence, const Track& videoTrack,
                                                  std::int64_t cut);

}  // namespace rhv::project::commands
