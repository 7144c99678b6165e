#pragma once

#include <cstdint>

namespace crl {

// Time is counted in ticks of 1/254016000000 second, in signed 64-bit integers: every common
// frame and sample rate divides a second into a whole number of ticks.
inline constexpr int64_t kTicksPerSecond = 254016000000;

// As a frame rate: num/den frames per second (30000/1001). As a time base: num/den seconds
// per unit (1/90000). Usable only when both parts are non-zero.
struct Rational {
  int64_t num = 0;
  int64_t den = 1;

  friend bool operator==(const Rational&, const Rational&) = default;
};

}  // namespace crl
