#pragma once

#include <cstdint>

#include "platform/time/rational.h"

namespace rhv::engine {

// The device rate of the engine tests, and one sample frame of it in ticks.
inline constexpr std::int32_t kRate = 48000;
inline constexpr std::int64_t kFrameTicks = crl::kTicksPerSecond / kRate;

}  // namespace rhv::engine
