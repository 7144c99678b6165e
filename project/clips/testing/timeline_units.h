#pragma once

#include <cstdint>

#include "platform/time/rational.h"

namespace rhv::project::testing {

// The rate the documents of the tests run at, and its units in ticks.
inline constexpr crl::Rational kFps25{25, 1};
inline constexpr std::int64_t kSecond = crl::kTicksPerSecond;
inline constexpr std::int64_t kFrame = kSecond / 25;

// `count` frames at 25 frames a second, in ticks.
constexpr std::int64_t Frames(std::int64_t count) {
  return count * kFrame;
}

}  // namespace rhv::project::testing
