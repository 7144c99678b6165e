#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "project/titles/title_animation.h"

namespace rhv::project {

// Per unit, the clip-local ticks where its turn starts and ends.
using TitleUnitTimes = std::vector<std::pair<int64_t, int64_t>>;

// The ticks over which the animation runs in a clip of clipLength ticks: from begin to end
// when end is later, else for entranceDuration when that is positive, else to the end of the
// clip when that is later, else for one tick. The end is always later than the begin (at the
// very top of the tick range the span is the last tick).
std::pair<int64_t, int64_t> TitleAnimationRange(const TitleAnimation& animation,
                                                int64_t clipLength);

// The rank (0 plays first) of each of count units under the order. Shuffled is a seeded
// xorshift shuffle, identical on every machine; seeds 0 and 1 give the same order.
std::vector<size_t> TitleUnitOrderRanks(TitleUnitOrder order, size_t count, uint32_t seed);

// Turns spread over the span: each lasts (1 − overlap) of it and the starts spread over the
// first overlap of it, in rank order, shifted by the motion's syncOffset and kept inside the
// span.
TitleUnitTimes StaggerUnitTimes(size_t count, const TitleMotion& motion, int64_t spanBegin,
                                int64_t spanEnd);

// Turns that start on the marks (sorted; marks may come in any order) in rank order, shifted
// by syncOffset; each lasts unitDuration when that is positive, else until the next mark or
// the end of the span. Units beyond the last mark share it. Without marks: StaggerUnitTimes.
TitleUnitTimes MarkUnitTimes(size_t count, const TitleMotion& motion,
                             const std::vector<int64_t>& marks, int64_t spanBegin, int64_t spanEnd);

}  // namespace rhv::project
