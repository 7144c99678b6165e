#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/time/rational.h"

namespace rhv::project::commands {

// A planner setting or analysis time in seconds as ticks, rounded to the nearest and held to the
// tick range; NaN gives 0.
inline std::int64_t PlannerSecondsToTicks(double seconds) {
  const double ticks = std::round(seconds * static_cast<double>(crl::kTicksPerSecond));
  if (std::isnan(ticks)) return 0;
  if (ticks >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (ticks <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(ticks);
}

}  // namespace rhv::project::commands
