#pragma once

#include <cstdint>

#include "platform/time/rational.h"

namespace crl {

// One second of ticks, short enough to write tables of times with.
inline constexpr std::int64_t kT = kTicksPerSecond;

}  // namespace crl
