#pragma once

#include <cstdint>

// Arithmetic shared by the title evaluations. Times come from documents and automation, so
// sums and differences of them may leave the 64-bit range; they are formed in 128 bits and
// saturated instead of overflowing.
namespace rhv::project::title_detail {

__extension__ typedef __int128 WideTicks;

// The value limited to the 64-bit range.
int64_t ClampTicks(WideTicks value);

// A double rounded half away from zero to whole ticks; NaN gives 0 and magnitudes beyond any
// tick sum are limited, so the result can always be clamped with ClampTicks.
WideTicks RoundToWideTicks(double value);

// to − from as a double, for to ≥ from, without overflow at the ends of the tick range.
double TickDistance(int64_t from, int64_t to);

// The value clamped to [0, 1]; NaN counts as 0.
double ClampToUnit(double value);

}  // namespace rhv::project::title_detail
