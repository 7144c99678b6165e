#pragma once

#include <cstdint>
#include <limits>

namespace crl::platform::testing {

// The ends of the signed 64-bit range, which tests of tick arithmetic drive their values to.
inline constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

}  // namespace crl::platform::testing
