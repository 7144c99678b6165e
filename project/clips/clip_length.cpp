#include <algorithm>

#include "platform/time/saturating_ticks.h"
#include "platform/time/tick_math.h"
#include "project/clips/clip.h"

namespace rhv::project {

using crl::ticks::SaturatingSub;

namespace {

// Searches for source lengths stop doubling here, which bounds them to about 125 steps.
constexpr std::int64_t kSearchLimit = std::int64_t{1} << 60;

// The estimate of a source length for a timeline length, before snapping.
std::int64_t EstimateSourceLength(const Speed& speed, std::int64_t timelineLength) {
  if (speed.rate.num == 0 || speed.rate.den == 0) return timelineLength;
  return crl::MulDiv128(timelineLength, speed.rate.num, speed.rate.den);
}

}  // namespace

std::int64_t Clip::SnappedTimelineDuration(std::int64_t sourceLength,
                                           crl::Rational frameRate) const {
  if (sourceLength <= 0) return 0;
  std::int64_t length = sourceLength;
  if (speed.rate.num != 0 && speed.rate.den != 0) {
    length = crl::MulDiv128(length, speed.rate.den, speed.rate.num);
    if (length <= 0) return 0;
  }
  if (kind != ClipKind::Audio && crl::IsUsableRate(frameRate)) {
    // Frame starts come from the exact rate in one 128-bit step (den × 254016000000 alone
    // passes 64 bits for large denominators), so a clip ends on a true frame boundary, not
    // on a multiple of the rounded frame length.
    const std::int64_t frame = crl::FrameDuration(frameRate);
    if (frame > 0) {
      const std::int64_t frames = length / frame + (length % frame != 0 ? 1 : 0);
      return crl::FrameStartTicks(std::max<std::int64_t>(frames, 1), frameRate);
    }
  }
  return std::max<std::int64_t>(length, 1);
}

std::int64_t Clip::ComputeTimelineDuration(crl::Rational frameRate) const {
  return SnappedTimelineDuration(SaturatingSub(sourceOut, sourceIn), frameRate);
}

void Clip::UpdateTimelineDuration(crl::Rational frameRate) {
  timelineDuration = ComputeTimelineDuration(frameRate);
  ClampFades();
}

std::int64_t Clip::LargestSourceLengthWithin(std::int64_t timelineLength, std::int64_t upper,
                                             crl::Rational frameRate) const {
  std::int64_t hi = std::max<std::int64_t>(upper, 1);
  if (timelineLength >= SnappedTimelineDuration(hi, frameRate)) return hi;
  std::int64_t lo = 0;
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (timelineLength < SnappedTimelineDuration(mid, frameRate)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return lo;
}

std::int64_t Clip::SourceLengthForDuration(std::int64_t wanted, crl::Rational frameRate) const {
  if (wanted <= 0) return 0;
  const auto snapped = [&](std::int64_t length) {
    return SnappedTimelineDuration(length, frameRate);
  };
  std::int64_t hi = std::max<std::int64_t>(EstimateSourceLength(speed, wanted), 1);
  if (snapped(hi) == wanted) return hi;
  std::int64_t lo = 0;
  if (wanted < snapped(hi)) {
    lo = LargestSourceLengthWithin(wanted, hi, frameRate);
  } else {
    // hi stays below the wanted length, lo grows until it reaches it.
    lo = hi;
    while (snapped(lo) < wanted) {
      if (lo > kSearchLimit) return 0;
      lo *= 2;
    }
    while (lo - hi > 1) {
      const std::int64_t mid = hi + (lo - hi) / 2;
      if (snapped(mid) < wanted) {
        hi = mid;
      } else {
        lo = mid;
      }
    }
  }
  return snapped(lo) == wanted ? lo : 0;
}

namespace {

// What a wanted timeline length that no source length gives exactly turns into.
enum class InexactLength {
  Converted,      // the wanted length converted by the speed, whatever length that gives
  LongestWithin,  // the longest source length whose timeline length stays within the wanted
};

bool ResizeToTimelineLength(Clip& clip, std::int64_t wanted, bool keepHead, crl::Rational frameRate,
                            InexactLength inexact) {
  if (wanted <= 0) return false;
  const auto snapped = [&](std::int64_t length) {
    return clip.SnappedTimelineDuration(length, frameRate);
  };
  const std::int64_t estimate = EstimateSourceLength(clip.speed, wanted);
  std::int64_t length = std::max<std::int64_t>(estimate, 1);
  if (snapped(length) < wanted) {
    // The smallest length that reaches the wanted one, taken only when it hits it exactly.
    std::int64_t hi = length;
    while (length > 0 && snapped(hi) < wanted) {
      if (hi > kSearchLimit) {
        length = 0;
      } else {
        hi *= 2;
      }
    }
    if (length > 0) {
      std::int64_t lo = length;
      while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (snapped(mid) < wanted) {
          lo = mid;
        } else {
          hi = mid;
        }
      }
      length = snapped(hi) == wanted ? hi : 0;
    }
  } else if (snapped(length) > wanted) {
    const std::int64_t fit = clip.LargestSourceLengthWithin(wanted, length, frameRate);
    length = snapped(fit) == wanted ? fit : 0;
  }
  if (length < 1) {
    length = inexact == InexactLength::Converted
                 ? std::max<std::int64_t>(estimate, 1)
                 : clip.LargestSourceLengthWithin(wanted, estimate, frameRate);
    if (length < 1) return false;
  }

  // A range that would pass the ends of the tick range is refused like any other bad range.
  std::int64_t newIn = clip.sourceIn;
  std::int64_t newOut = clip.sourceOut;
  if (keepHead != clip.PlaysBackwards()) {
    if (__builtin_add_overflow(clip.sourceIn, length, &newOut)) return false;
  } else {
    if (__builtin_sub_overflow(clip.sourceOut, length, &newIn)) return false;
  }
  if (newIn >= newOut || newIn < 0) return false;
  clip.sourceIn = newIn;
  clip.sourceOut = newOut;
  clip.UpdateTimelineDuration(frameRate);
  return clip.timelineDuration > 0;
}

}  // namespace

bool Clip::SetTimelineDuration(std::int64_t wanted, bool keepHead, crl::Rational frameRate) {
  return ResizeToTimelineLength(*this, wanted, keepHead, frameRate, InexactLength::Converted);
}

bool Clip::SetTimelineDurationWithin(std::int64_t longest, bool keepHead, crl::Rational frameRate) {
  return ResizeToTimelineLength(*this, longest, keepHead, frameRate, InexactLength::LongestWithin);
}

bool Clip::FitWithinDuration(std::int64_t longest, crl::Rational frameRate) {
  const std::int64_t length = SaturatingSub(sourceOut, sourceIn);
  if (longest <= 0 || length <= 0) return false;
  if (longest >= SnappedTimelineDuration(length, frameRate)) {
    UpdateTimelineDuration(frameRate);
    return true;
  }
  const std::int64_t fit = LargestSourceLengthWithin(longest, length, frameRate);
  if (fit <= 0) return false;
  // The tail goes in timeline terms; fit is within the range, so the sums stay in it.
  if (PlaysBackwards()) {
    sourceIn = sourceOut - fit;
  } else {
    sourceOut = sourceIn + fit;
  }
  UpdateTimelineDuration(frameRate);
  return timelineDuration > 0 && longest >= timelineDuration;
}

}  // namespace rhv::project
