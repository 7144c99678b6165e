#pragma once

#include <cstdint>

#include "platform/time/rational.h"
#include "project/clips/clip.h"
#include "project/clips/testing/timeline_units.h"

namespace rhv::project::testing {

inline constexpr crl::Rational kNoGrid{0, 1};

// A clip over [sourceIn, sourceOut) at timelineStart, its length left to the caller.
inline Clip MakeClip(std::int64_t sourceIn, std::int64_t sourceOut, std::int64_t timelineStart,
                     std::int64_t timelineDuration, crl::Rational rate = {1, 1},
                     bool reverse = false) {
  Clip clip;
  clip.sourceIn = sourceIn;
  clip.sourceOut = sourceOut;
  clip.timelineStart = timelineStart;
  clip.timelineDuration = timelineDuration;
  clip.speed.rate = rate;
  clip.speed.reverse = reverse;
  return clip;
}

}  // namespace rhv::project::testing
