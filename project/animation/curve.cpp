#include "project/animation/curve.h"

#include <algorithm>

#include "platform/time/rational.h"
#include "project/animation/bezier_segment.h"
#include "project/animation/key_times.h"

namespace rhv::project {
namespace {

// The index of the right key of the segment that holds the time, for a time strictly inside
// the keyed range. Kept inside [1, count − 1] even if a caller broke the sort order.
std::size_t SegmentEnd(const CowArray<CurveKey>& keys, std::int64_t time) {
  const std::size_t right = UpperBoundIndex(keys.begin(), keys.end(), time);
  return std::clamp<std::size_t>(right, 1, keys.size() - 1);
}

}  // namespace

double Curve::ValueAt(std::int64_t time) const {
  if (keys.empty()) return constant;
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;

  const std::size_t right = SegmentEnd(keys, time);
  const CurveKey& r = keys[right];
  const CurveKey& l = keys[right - 1];
  if (r.time <= l.time) return r.value;
  // The bisection below never lands exactly on 0, so a bezier segment would miss its own key
  // by a few ulps; a key shows exactly its own value.
  if (time == l.time) return l.value;
  const double f = TicksBetween(l.time, time) / TicksBetween(l.time, r.time);
  switch (l.interpolation) {
    case Interpolation::Linear:
      return (r.value - l.value) * f + l.value;
    case Interpolation::Bezier: {
      const double y =
          EvaluateBezierSegment(f, l.outHandleX, l.outHandleY, r.inHandleX, r.inHandleY).y;
      return (r.value - l.value) * y + l.value;
    }
    default:
      return l.value;
  }
}

double Curve::SlopeAt(std::int64_t time) const {
  if (keys.size() < 2) return 0.0;
  if (time < keys.front().time || time > keys.back().time) return 0.0;

  // At the last key the slope is that of the segment arriving there.
  const std::size_t right = SegmentEnd(keys, time);
  const CurveKey& r = keys[right];
  const CurveKey& l = keys[right - 1];
  if (r.time <= l.time || IsHoldInterpolation(l.interpolation)) return 0.0;
  const double spanTicks = TicksBetween(l.time, r.time);
  const double spanSeconds = spanTicks / static_cast<double>(crl::kTicksPerSecond);
  if (!(spanSeconds > 0.0)) return 0.0;

  const double slope = (r.value - l.value) / spanSeconds;
  if (l.interpolation == Interpolation::Linear) return slope;
  const double f = std::clamp(TicksBetween(l.time, time) / spanTicks, 0.0, 1.0);
  return slope *
         EvaluateBezierSegment(f, l.outHandleX, l.outHandleY, r.inHandleX, r.inHandleY).slope;
}

const CurveKey* Curve::FindKey(std::int64_t time) const {
  const std::size_t index = LowerBoundIndex(keys.begin(), keys.end(), time);
  if (index < keys.size() && keys[index].time == time) return &keys[index];
  return nullptr;
}

bool operator==(const Curve& a, const Curve& b) {
  if (a.keys.empty() != b.keys.empty()) return false;
  // The constant of a keyed curve is only a leftover; it shows nowhere.
  if (a.keys.empty()) return a.constant == b.constant;
  return a.keys == b.keys;
}

}  // namespace rhv::project
