#pragma once

#include <cstdint>

#include "platform/time/tick_math.h"

namespace rhv::app {

// Ticks of one frame at the rate, from a 128-bit product; 0 when the rate is unset.
inline std::int64_t FrameLength(crl::Rational rate) {
  if (rate.num == 0 || rate.den == 0) return 0;
  return crl::MulDiv128(crl::kTicksPerSecond, rate.den, rate.num);
}

// The start of the frame holding the time, rounding the frame index towards minus infinity;
// 0 when the rate is unset.
inline std::int64_t FloorToFrame(std::int64_t ticks, crl::Rational rate) {
  const std::int64_t length = FrameLength(rate);
  if (length <= 0) return 0;
  std::int64_t index = ticks / length;
  if (ticks % length != 0 && ticks < 0) --index;
  return index * length;
}

}  // namespace rhv::app
