#include "project/titles/title_timing.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "project/titles/title_math.h"

namespace rhv::project {

namespace {

using title_detail::ClampTicks;
using title_detail::WideTicks;

// Keeps a turn inside the span without letting it end before it starts.
std::pair<int64_t, int64_t> ClampTurn(int64_t start, int64_t end, int64_t spanBegin,
                                      int64_t spanEnd) {
  start = start > spanEnd ? spanEnd : std::max(start, spanBegin);
  end = end > spanEnd ? spanEnd : std::max(end, start);
  return {start, end};
}

std::vector<size_t> PlaySequence(TitleUnitOrder order, size_t count, uint32_t seed) {
  std::vector<size_t> sequence;
  sequence.reserve(count);
  if (count == 0) {
    return sequence;
  }
  switch (order) {
    case TitleUnitOrder::Reverse:
      for (size_t i = count; i > 0; --i) {
        sequence.push_back(i - 1);
      }
      break;
    case TitleUnitOrder::CenterOut: {
      const size_t center = (count - 1) / 2;
      sequence.push_back(center);
      for (size_t step = 1; sequence.size() < count; ++step) {
        if (center + step < count) {
          sequence.push_back(center + step);
        }
        if (step <= center) {
          sequence.push_back(center - step);
        }
      }
      break;
    }
    case TitleUnitOrder::EdgesIn:
      for (size_t low = 0, high = count - 1; sequence.size() < count; ++low, --high) {
        sequence.push_back(low);
        if (high != low) {
          sequence.push_back(high);
        }
      }
      break;
    case TitleUnitOrder::Shuffled: {
      sequence.resize(count);
      std::iota(sequence.begin(), sequence.end(), size_t{0});
      uint32_t state = seed != 0 ? seed : 1;
      for (size_t c = count; c >= 2; --c) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        std::swap(sequence[c - 1], sequence[state % c]);
      }
      break;
    }
    case TitleUnitOrder::Forward:
    default:
      sequence.resize(count);
      std::iota(sequence.begin(), sequence.end(), size_t{0});
      break;
  }
  return sequence;
}

}  // namespace

std::pair<int64_t, int64_t> TitleAnimationRange(const TitleAnimation& animation,
                                                int64_t clipLength) {
  const int64_t begin = animation.begin;
  int64_t end;
  if (animation.end > begin) {
    end = animation.end;
  } else if (animation.entranceDuration > 0) {
    end = ClampTicks(WideTicks{begin} + animation.entranceDuration);
  } else if (clipLength > begin) {
    end = clipLength;
  } else {
    end = ClampTicks(WideTicks{begin} + 1);
  }
  if (end <= begin) {
    // Only a begin at the last tick gets here: the span becomes that last tick.
    constexpr int64_t kLast = std::numeric_limits<int64_t>::max();
    return {kLast - 1, kLast};
  }
  return {begin, end};
}

std::vector<size_t> TitleUnitOrderRanks(TitleUnitOrder order, size_t count, uint32_t seed) {
  const std::vector<size_t> sequence = PlaySequence(order, count, seed);
  std::vector<size_t> ranks(count);
  for (size_t position = 0; position < sequence.size(); ++position) {
    ranks[sequence[position]] = position;
  }
  return ranks;
}

TitleUnitTimes StaggerUnitTimes(size_t count, const TitleMotion& motion, int64_t spanBegin,
                                int64_t spanEnd) {
  TitleUnitTimes times;
  if (count == 0) {
    return times;
  }
  const double span = spanEnd > spanBegin ? title_detail::TickDistance(spanBegin, spanEnd) : 1;
  const double overlap = title_detail::ClampToUnit(motion.overlap);
  const WideTicks base = WideTicks{spanBegin} + motion.syncOffset;
  const std::vector<size_t> ranks = TitleUnitOrderRanks(motion.order, count, motion.seed);
  times.reserve(count);
  for (size_t rank : ranks) {
    const double u =
        count >= 2 ? overlap * static_cast<double>(rank) / static_cast<double>(count - 1) : 0;
    const int64_t start = ClampTicks(base + title_detail::RoundToWideTicks(u * span));
    const int64_t end = ClampTicks(base + title_detail::RoundToWideTicks((u + 1 - overlap) * span));
    times.push_back(ClampTurn(start, end, spanBegin, spanEnd));
  }
  return times;
}

TitleUnitTimes MarkUnitTimes(size_t count, const TitleMotion& motion,
                             const std::vector<int64_t>& marks, int64_t spanBegin,
                             int64_t spanEnd) {
  if (marks.empty()) {
    return StaggerUnitTimes(count, motion, spanBegin, spanEnd);
  }
  std::vector<int64_t> sorted = marks;
  std::sort(sorted.begin(), sorted.end());
  const std::vector<size_t> ranks = TitleUnitOrderRanks(motion.order, count, motion.seed);
  TitleUnitTimes times;
  times.reserve(count);
  for (size_t rank : ranks) {
    const size_t index = std::min(rank, sorted.size() - 1);
    const WideTicks start = WideTicks{sorted[index]} + motion.syncOffset;
    int64_t end = spanEnd;
    if (motion.unitDuration > 0) {
      end = ClampTicks(start + motion.unitDuration);
    } else if (index + 1 < sorted.size()) {
      end = ClampTicks(WideTicks{sorted[index + 1]} + motion.syncOffset);
    }
    times.push_back(ClampTurn(ClampTicks(start), end, spanBegin, spanEnd));
  }
  return times;
}

}  // namespace rhv::project
