#include "project/undo/command_stack.h"

#include <chrono>

namespace crl {

std::uint64_t SteadyClockMilliseconds() {
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint64_t>(nanoseconds.count()) / 1'000'000;
}

}  // namespace crl
