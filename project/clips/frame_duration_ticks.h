#pragma once

#include <cstdint>

#include "platform/time/rational.h"
#include "platform/time/tick_math.h"

namespace rhv::media {

// The ticks of one frame: den × 254016000000 ÷ num from the exact 128-bit product, rounded
// half away from zero and saturated; 0 when num or den is 0. Kept here, the lowest layer that
// media code and the project file share, as a name for the platform's frame duration.
inline std::int64_t FrameDurationTicks(crl::Rational rate) {
  return crl::FrameDuration(rate);
}

}  // namespace rhv::media
