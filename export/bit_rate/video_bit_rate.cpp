#include "export/bit_rate/video_bit_rate.h"

#include <algorithm>
#include <cmath>

namespace rhv::exporting {

std::int64_t DefaultVideoBitRate(std::int32_t width, std::int32_t height, crl::Rational frameRate,
                                 VideoCodecKind codec) {
  constexpr double kFloor = 4000000.0;
  constexpr double kCeiling = 800000000.0;
  const double w = std::max(width, 1);
  const double h = std::max(height, 1);
  const double rate = frameRate.num != 0 && frameRate.den != 0
                          ? static_cast<double>(frameRate.num) / static_cast<double>(frameRate.den)
                          : 30.0;
  const double bitsPerPixel = codec == kVideoCodecHevc ? 0.27 : 0.38;
  // Clamped while still a double, so that an enormous product never overflows the integer.
  const double bits = std::clamp(std::trunc(w * h * rate * bitsPerPixel), kFloor, kCeiling);
  return static_cast<std::int64_t>(bits);
}

}  // namespace rhv::exporting
