#include "project/titles/title_math.h"

#include <cmath>
#include <limits>

namespace rhv::project::title_detail {

int64_t ClampTicks(WideTicks value) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  if (value > kMax) {
    return kMax;
  }
  if (value < kMin) {
    return kMin;
  }
  return static_cast<int64_t>(value);
}

WideTicks RoundToWideTicks(double value) {
  // Far beyond the sum of three 64-bit values, far inside the 128-bit range.
  constexpr double kLimit = 0x1p100;
  if (std::isnan(value)) {
    return 0;
  }
  const double rounded = std::round(value);
  if (rounded >= kLimit) {
    return static_cast<WideTicks>(kLimit);
  }
  if (rounded <= -kLimit) {
    return -static_cast<WideTicks>(kLimit);
  }
  return static_cast<WideTicks>(rounded);
}

double TickDistance(int64_t from, int64_t to) {
  return static_cast<double>(static_cast<uint64_t>(to) - static_cast<uint64_t>(from));
}

double ClampToUnit(double value) {
  if (!(value > 0)) {
    return 0;
  }
  return value < 1 ? value : 1;
}

}  // namespace rhv::project::title_detail
