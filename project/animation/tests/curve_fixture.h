#pragma once

#include <initializer_list>

#include "project/animation/curve.h"

namespace rhv::project::curve_fixture {

inline CurveKey Key(std::int64_t time, double value,
                    Interpolation interpolation = Interpolation::Linear) {
  return CurveKey{.time = time, .value = value, .interpolation = interpolation};
}

// A curve holding the keys, put in place by SetKey.
inline Curve Keyed(std::initializer_list<CurveKey> keys) {
  Curve curve;
  for (const CurveKey& key : keys)
    curve.SetKey(key);
  return curve;
}

}  // namespace rhv::project::curve_fixture
