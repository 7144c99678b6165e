#pragma once

#include <cstdint>

#include "project/records/transition.h"

namespace rhv::project {

// The first tick the transition covers. Saturates at the ends of the tick range, so a cut
// and a duration read from a file cannot wrap round.
std::int64_t TransitionStart(const Transition& transition);
// How far through the transition the tick is, 0..1; 1 for a transition without length.
double TransitionProgressAt(const Transition& transition, std::int64_t tick);
// The progress the picture shows: a frozen video transition stays at its phase. Audio
// crossfades ignore the freeze, since sound cannot stand still.
double TransitionDisplayProgressAt(const Transition& transition, std::int64_t tick);

}  // namespace rhv::project
