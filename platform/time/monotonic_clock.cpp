#include "platform/time/monotonic_clock.h"

#include <chrono>
#include <utility>

namespace crl::platform {
namespace {

std::function<int64_t()>& TestSource() {
  static std::function<int64_t()> source;
  return source;
}

}  // namespace

int64_t MonotonicMilliseconds() {
  if (const auto& source = TestSource()) return source();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SetMonotonicClockForTesting(std::function<int64_t()> source) {
  TestSource() = std::move(source);
}

}  // namespace crl::platform
