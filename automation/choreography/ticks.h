#pragma once

#include <cmath>
#include <cstdint>

#include "platform/time/rational.h"
#include "ui/geometry/geometry.h"

namespace crl::ui::choreo {

inline double TicksToSeconds(std::int64_t ticks) {
  return static_cast<double>(ticks) / static_cast<double>(kTicksPerSecond);
}

// Halves away from zero.
inline std::int64_t SecondsToTicksRounded(double seconds) {
  return static_cast<std::int64_t>(std::round(seconds * static_cast<double>(kTicksPerSecond)));
}

inline bool HasArea(const Rect& rect) { return rect.width > 0 && rect.height > 0; }

}  // namespace crl::ui::choreo
