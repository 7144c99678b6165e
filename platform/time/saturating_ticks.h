#pragma once

#include <cstdint>
#include <limits>

namespace crl::ticks {

// Tick sums and differences of values a file or a caller hands in can pass the 64-bit range;
// they are formed in 128 bits and pinned to the nearest end of the tick range.
using Int128 = __int128;

inline constexpr std::int64_t kTickMax = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t kTickMin = std::numeric_limits<std::int64_t>::min();

inline std::int64_t Saturate(Int128 value) {
  if (value > kTickMax) return kTickMax;
  if (value < kTickMin) return kTickMin;
  return static_cast<std::int64_t>(value);
}

inline std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  return Saturate(Int128{a} + b);
}

// |value| as an unsigned count, exact even for kTickMin, whose magnitude no int64 holds.
inline std::uint64_t Magnitude(std::int64_t value) {
  return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                   : static_cast<std::uint64_t>(value);
}

inline std::int64_t SaturatingSub(std::int64_t a, std::int64_t b) {
  return Saturate(Int128{a} - b);
}

}  // namespace crl::ticks
