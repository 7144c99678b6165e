#pragma once

#include <string_view>

#include "project/records/gradient.h"
#include "project/records/gradient_stop_interpolation.h"

namespace rhv::project {

// Display names of the gradient enumerations. A number outside an enumeration (a document of
// another version) gets the name of the value a default gradient has: Linear, Clamp, Oklab and
// Linear.
std::u16string_view GradientShapeName(GradientShape shape);
std::u16string_view GradientRepeatName(GradientRepeat repeat);
std::u16string_view GradientSpaceName(GradientColorSpace space);
std::u16string_view GradientStopInterpolationName(
    crl::color::GradientStopInterpolation interpolation);

}  // namespace rhv::project
