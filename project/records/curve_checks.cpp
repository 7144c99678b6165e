#include "project/records/curve_checks.h"

#include <cmath>

namespace rhv::project {

bool IsWellFormedCurve(const Curve& curve) {
  if (!std::isfinite(curve.constant)) return false;
  const CurveKey* previous = nullptr;
  for (const CurveKey& key : curve.keys) {
    if (!std::isfinite(key.value) || !std::isfinite(key.outHandleX) ||
        !std::isfinite(key.outHandleY) || !std::isfinite(key.inHandleX) ||
        !std::isfinite(key.inHandleY)) {
      return false;
    }
    if (previous != nullptr && key.time <= previous->time) return false;
    previous = &key;
  }
  return true;
}

bool HasOnlyHoldKeys(const Curve& curve) {
  for (const CurveKey& key : curve.keys) {
    if (key.interpolation != Interpolation::Hold) return false;
  }
  return true;
}

bool CountKeys(const Curve& curve, std::size_t limit, std::size_t& total) {
  total += curve.keys.size();
  return total <= limit;
}

}  // namespace rhv::project
