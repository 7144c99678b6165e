#pragma once

#include <cstdint>
#include <string_view>

#include "catalog/transitions/transition_types.h"
#include "project/records/transition.h"
#include "project/tracks/track.h"

// Placing a catalogue transition on a track: the transition commands build on these. The track
// itself only places a transition it is handed, so the document does not depend on the
// catalogue that makes them.
namespace rhv::project::commands {

// Places the catalogue's default transition of the type at the cut (Track::PlaceTransition
// says what it refuses). True when placed.
bool AddTransitionAtCut(Track& track, std::int64_t cut, TransitionType type,
                        std::int64_t duration, TransitionAlignment alignment,
                        std::uint64_t transitionId);

// Places a Smart Transition drawn by the built-in package: it carries the package's id, version
// and default parameters, and a seed drawn from the package, the id and the cut, so a saved
// project renders alike every time. Refuses a package that is not built in.
bool AddPackageTransition(Track& track, std::int64_t cut, std::string_view packageId,
                          std::int64_t duration, TransitionAlignment alignment,
                          std::uint64_t transitionId);

}  // namespace rhv::project::commands
