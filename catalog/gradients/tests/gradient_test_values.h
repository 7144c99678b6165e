#pragma once

#include <limits>

namespace crl::color {

// Values that are no numbers, which every gradient reader must survive.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace crl::color
