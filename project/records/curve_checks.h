#pragma once

#include <cstddef>

#include "project/animation/curve.h"

namespace rhv::project {

// A curve a record may hold: a finite constant, finite keys and handles, and key times that
// strictly increase.
bool IsWellFormedCurve(const Curve& curve);

// Every key holds (Interpolation::Hold exactly), as animated discrete options require.
bool HasOnlyHoldKeys(const Curve& curve);

// Adds the curve's key count to a running total; false once the total passes the limit.
bool CountKeys(const Curve& curve, std::size_t limit, std::size_t& total);

}  // namespace rhv::project
