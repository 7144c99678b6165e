#pragma once

#include <cstdint>
#include <functional>

namespace crl::platform {

// Milliseconds of the steady clock: never goes back, unrelated to the wall clock. Undo grouping,
// caret blinking and type-ahead timing read it.
int64_t MonotonicMilliseconds();

// Tests drive time by hand: while a source is installed every reading comes from it. An empty
// function puts the real clock back. Not thread-safe: install it before the code under test runs.
void SetMonotonicClockForTesting(std::function<int64_t()> source);

}  // namespace crl::platform
