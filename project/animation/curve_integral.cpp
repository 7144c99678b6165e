#include "project/animation/curve_integral.h"

#include "platform/time/rational.h"
#include "project/animation/key_times.h"

namespace rhv::project {
namespace {

constexpr int kIntervals = 32;

// The tick nearest to a + j × (b − a) ÷ 32, halves away from zero, computed exactly: in
// doubles the sample could round past b and off the end of the tick range.
std::int64_t SampleTick(std::int64_t a, std::int64_t b, int j) {
  const __int128 scaled = static_cast<__int128>(a) * kIntervals +
                          static_cast<__int128>(j) * (static_cast<__int128>(b) - a);
  const __int128 half = kIntervals / 2;
  const __int128 tick =
      scaled >= 0 ? (scaled + half) / kIntervals : -((-scaled + half) / kIntervals);
  return static_cast<std::int64_t>(tick);
}

// Composite Simpson's rule over one stretch without keys inside it.
double SimpsonStretch(const Curve& curve, std::int64_t a, std::int64_t b) {
  const double h = TicksBetween(a, b) / kIntervals;
  double sum = curve.ValueAt(a) + curve.ValueAt(b);
  for (int j = 1; j < kIntervals; ++j) {
    sum += (j % 2 == 1 ? 4.0 : 2.0) * curve.ValueAt(SampleTick(a, b, j));
  }
  return sum * h / 3.0 / static_cast<double>(crl::kTicksPerSecond);
}

}  // namespace

double CurveIntegral(const Curve& curve, std::int64_t from, std::int64_t to) {
  if (from >= to) return 0.0;
  const auto& keys = curve.keys;
  if (keys.empty()) {
    return TicksBetween(from, to) / static_cast<double>(crl::kTicksPerSecond) * curve.constant;
  }
  // Stretches break at every key strictly inside the range, so each one is smooth.
  double total = 0.0;
  std::int64_t a = from;
  for (std::size_t i = UpperBoundIndex(keys.begin(), keys.end(), from);; ++i) {
    const std::int64_t b = i < keys.size() && keys[i].time < to ? keys[i].time : to;
    if (b > a) total += SimpsonStretch(curve, a, b);
    if (b == to) break;
    a = b;
  }
  return total;
}

}  // namespace rhv::project
