#include <algorithm>

#include "platform/time/tick_math.h"
#include "project/clips/clip.h"
#include "platform/time/saturating_ticks.h"

namespace rhv::project {

using crl::ticks::Int128;
using crl::ticks::kTickMax;
using crl::ticks::Saturate;
using crl::ticks::SaturatingSub;

namespace {

bool HasRate(const Speed& speed) {
  return speed.rate.num != 0 && speed.rate.den != 0;
}

// Timeline ticks of a source offset; a rate with a zero part leaves it as it is.
std::int64_t ToTimeline(const Speed& speed, std::int64_t sourceTicks) {
  if (!HasRate(speed)) return sourceTicks;
  return crl::MulDiv128(sourceTicks, speed.rate.den, speed.rate.num);
}

std::int64_t ToSource(const Speed& speed, std::int64_t timelineTicks) {
  if (!HasRate(speed)) return timelineTicks;
  return crl::MulDiv128(timelineTicks, speed.rate.num, speed.rate.den);
}

// A looping clip plays forwards through its loops; reverse then acts inside each loop.
// The source tick of a position h into the source range of a looping clip.
std::int64_t LoopedSourceTick(const Clip& clip, Int128 position) {
  const ClipAnimatedImage& loop = clip.animatedImage;
  if (loop.playCount > 0) {
    // The last tick of the last loop; product and sum pinned at the top of the tick range.
    const std::int64_t span = Saturate(Int128{loop.cycleDuration} * loop.playCount);
    const Int128 last = std::min<Int128>(Int128{loop.cycleStart} + span - 1, kTickMax);
    position = std::min(position, last);
  }
  const Int128 k = std::max<Int128>(position - loop.cycleStart, 0);
  const Int128 q = k / loop.cycleDuration;
  const Int128 r = k % loop.cycleDuration;
  const bool backwardLoop = loop.pingPong && q % 2 == 1;
  if (backwardLoop == clip.speed.reverse) return Saturate(loop.cycleStart + r);
  return Saturate(Int128{loop.cycleStart} + loop.cycleDuration - 1 - r);
}

}  // namespace

std::int64_t Clip::SourceDurationOf(std::int64_t timelineTicks) const {
  return ToSource(speed, timelineTicks);
}

std::int64_t Clip::TimelineDurationOf(std::int64_t sourceTicks) const {
  return ToTimeline(speed, sourceTicks);
}

std::int64_t Clip::SourceTimeAt(std::int64_t timelineTick) const {
  if (freezeFrame) return std::max<std::int64_t>(freezeSourceTick, 0);
  if (timelineDuration <= 0) return sourceIn;
  // Clamped into the clip; the offset then lies within 0 .. timelineDuration − 1.
  const Int128 lastTick = Int128{timelineStart} + timelineDuration - 1;
  const Int128 clamped = std::max<Int128>(std::min<Int128>(timelineTick, lastTick), timelineStart);
  const auto offset = static_cast<std::int64_t>(clamped - timelineStart);
  const std::int64_t sourceOffset = ToSource(speed, offset);

  const Int128 length = Int128{sourceOut} - sourceIn;
  if (length <= 0) return sourceIn;
  const Int128 h = std::clamp<Int128>(sourceOffset, 0, length - 1);
  if (animatedImage.cycleDuration <= 0) {
    // Both stay within the source range, so they fit.
    return static_cast<std::int64_t>(speed.reverse ? sourceOut - 1 - h : sourceIn + h);
  }
  return LoopedSourceTick(*this, sourceIn + h);
}

std::int64_t Clip::TimelineTimeOfSource(std::int64_t sourceTick) const {
  if (sourceTick > sourceOut) {
    sourceTick = sourceOut;
  } else if (sourceTick < sourceIn) {
    sourceTick = sourceIn;
  }
  const std::int64_t offset =
      speed.reverse ? SaturatingSub(sourceOut, sourceTick) : SaturatingSub(sourceTick, sourceIn);
  return crl::ticks::SaturatingAdd(timelineStart, ToTimeline(speed, offset));
}

std::pair<std::int64_t, std::int64_t> Clip::TimelineRangeOfSource(std::int64_t a,
                                                                  std::int64_t b) const {
  const auto edge = [this](std::int64_t tick) {
    const std::int64_t offset =
        speed.reverse ? SaturatingSub(sourceOut, tick) : SaturatingSub(tick, sourceIn);
    return crl::ticks::SaturatingAdd(timelineStart, ToTimeline(speed, offset));
  };
  const std::int64_t first = edge(a);
  const std::int64_t second = edge(b);
  return {std::min(first, second), std::max(first, second)};
}

std::int64_t Clip::HeadHandle(std::int64_t mediaDuration) const {
  std::int64_t handle = 0;
  if (PlaysBackwards()) {
    if (mediaDuration <= 0) return kNoHandle;
    handle = std::max<std::int64_t>(SaturatingSub(mediaDuration, sourceOut), 0);
  } else {
    handle = std::max<std::int64_t>(sourceIn, 0);
  }
  return ToTimeline(speed, handle);
}

std::int64_t Clip::TailHandle(std::int64_t mediaDuration) const {
  std::int64_t handle = 0;
  if (PlaysBackwards()) {
    handle = std::max<std::int64_t>(sourceIn, 0);
  } else {
    if (mediaDuration <= 0) return kNoHandle;
    handle = std::max<std::int64_t>(SaturatingSub(mediaDuration, sourceOut), 0);
  }
  return ToTimeline(speed, handle);
}

SplitSourceRange Clip::SplitSourceRanges(std::int64_t timelineOffset) const {
  // Never more than the range holds, so both pieces stay inside it.
  const std::int64_t length = std::max<std::int64_t>(
      std::min(ToSource(speed, timelineOffset), SaturatingSub(sourceOut, sourceIn)), 0);
  if (PlaysBackwards()) {
    return {sourceOut - length, sourceOut, sourceIn, sourceOut - length};
  }
  return {sourceIn, sourceIn + length, sourceIn + length, sourceOut};
}

}  // namespace rhv::project
