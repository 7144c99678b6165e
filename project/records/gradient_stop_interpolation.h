#pragma once

#include <cstdint>

namespace crl::color {

// How a gradient blends from one stop towards the next. Shared by the document's gradient
// records and the gradient evaluation, so it lives at the lowest layer that stores it.
enum class GradientStopInterpolation : std::int32_t { Linear = 0, Smooth = 1, Hold = 2 };

}  // namespace crl::color
