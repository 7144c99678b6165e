#pragma once

#include <cstdint>

#include "project/records/transition.h"

namespace rhv::project::testing {

// A transition of the type with its cut, length and alignment, as a command hands it to the
// track that places it.
inline Transition AtCut(std::int64_t cut, std::int32_t type, std::int64_t duration,
                        TransitionAlignment alignment, std::uint64_t id) {
  Transition transition;
  transition.id = id;
  transition.type = type;
  transition.cutPoint = cut;
  transition.duration = duration;
  transition.alignment = alignment;
  return transition;
}

}  // namespace rhv::project::testing
