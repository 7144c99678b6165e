#pragma once

#include <cstdint>

#include "project/animation/curve.h"

namespace rhv::project {

// The integral of the curve from one tick to another, in value × seconds: exact for an unkeyed
// curve, otherwise Simpson's rule with 32 intervals on every stretch between keys. 0 when from
// is not before to.
double CurveIntegral(const Curve& curve, std::int64_t from, std::int64_t to);

}  // namespace rhv::project
