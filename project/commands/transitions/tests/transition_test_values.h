#pragma once

#include "catalog/transitions/transition_types.h"
#include "project/records/transition.h"

namespace rhv::project::commands {

// The transition most tests place, and the alignment they place it with.
inline constexpr TransitionType kDissolve = 0;
inline constexpr auto kCentered = TransitionAlignment::Centered;

}  // namespace rhv::project::commands
