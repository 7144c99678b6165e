#include "engine/queue/playback_ahead.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/plans/plan_queries.h"
#include "platform/time/tick_math.h"
#include "platform/time/saturating_ticks.h"

namespace rhv::engine {
namespace {

constexpr std::int64_t kQuarterSecond = 63504000000;

bool Looping(const ProgramPlaybackOptions& playback) {
  return playback.loop && playback.loopStart < playback.loopEnd;
}

bool Reverse(const ProgramPlaybackOptions& playback) { return playback.speed < 0.0; }

// The frame duration of a media item's interpreted rate, else its own; nothing without one.
std::optional<std::int64_t> MediaFrameDuration(const rhv::project::MediaItem& media) {
  const crl::Rational rate = crl::IsUsableRate(media.interpretation.frameRate)
                                 ? media.interpretation.frameRate
                                 : media.frameRate;
  const std::int64_t duration = crl::FrameDuration(rate);
  if (duration <= 0) return std::nullopt;
  return duration;
}

}  // namespace

std::int64_t PlaybackReadyTarget(std::int64_t start, std::int64_t frameDuration,
                                 const ProgramPlaybackOptions& playback,
                                 std::uint64_t framesAhead, std::int64_t sequenceDuration) {
  const double magnitude = std::isfinite(playback.speed) ? std::fabs(playback.speed) : 1.0;
  const std::int64_t d = std::max<std::int64_t>(frameDuration, 1);
  const double quarter = std::ceil(std::max(0.01, magnitude) * static_cast<double>(kQuarterSecond) /
                                   static_cast<double>(d));
  const std::int64_t frames =
      quarter >= 9.2e18 ? std::numeric_limits<std::int64_t>::max()
                        : std::max<std::int64_t>(static_cast<std::int64_t>(quarter), 1);
  const std::int64_t ahead = static_cast<std::int64_t>(
      std::min<std::uint64_t>(std::max<std::uint64_t>(framesAhead, 1),
                              std::numeric_limits<std::int64_t>::max()));
  const std::int64_t count =
      std::min({frames, ahead, std::numeric_limits<std::int64_t>::max() / d});
  const std::int64_t span = count * d;
  if (Reverse(playback)) {
    return std::max(crl::ticks::SaturatingSub(start, span),
                    Looping(playback) ? playback.loopStart : 0);
  }
  const std::int64_t limit = Looping(playback) ? playback.loopEnd : sequenceDuration;
  if (start < limit) return std::min(crl::ticks::SaturatingAdd(start, span), limit);
  return crl::ticks::SaturatingAdd(start, frameDuration);
}

std::optional<std::int64_t> NextPlaybackTime(std::int64_t time, crl::Rational frameRate,
                                             const ProgramPlaybackOptions& playback,
                                             std::int64_t sequenceDuration) {
  const std::int64_t d =
      crl::IsUsableRate(frameRate) ? crl::FrameDuration(frameRate) : kFallbackFrameDuration;
  if (d <= 0) return std::nullopt;
  if (!Reverse(playback)) {
    const std::int64_t next = crl::ticks::SaturatingAdd(time, d);
    if (Looping(playback) && next >= playback.loopEnd) return playback.loopStart;
    if (sequenceDuration > 0 && next >= sequenceDuration) return std::nullopt;
    return next;
  }
  const std::int64_t next = crl::ticks::SaturatingSub(time, d);
  if (Looping(playback) && next < playback.loopStart) {
    return std::max(playback.loopStart, playback.loopEnd - d);
  }
  if (next < 0) return std::nullopt;
  return next;
}

std::optional<HoldRange> PlanHoldRange(const ProgramFramePlan& plan, std::int64_t minimumLength) {
  if (plan.effectPreview || plan.titleAnimationPreview || plan.layers.empty() ||
      ClassifyPlan(plan) != CompositionClass::AsDecoded ||
      std::any_of(plan.layers.begin(), plan.layers.end(), IsGeneratedLayer)) {
    return std::nullopt;
  }
  const ProgramLayer& layer = plan.layers.front();
  const auto frame = MediaFrameDuration(layer.media);
  if (!frame) return std::nullopt;
  const crl::Rational ratio = layer.clip.speed.rate;
  const double speed = ratio.num == 0 || ratio.den == 0
                           ? 1.0
                           : std::fabs(static_cast<double>(ratio.num) /
                                       static_cast<double>(ratio.den));
  if (!std::isfinite(speed) || speed <= 0.0) return std::nullopt;
  const std::int64_t into = ((layer.sourceTime % *frame) + *frame) % *frame;
  const double from = static_cast<double>(plan.time) - static_cast<double>(into) / speed;
  const double until = static_cast<double>(plan.time) + static_cast<double>(*frame - into) / speed;
  if (!(from > -9.2e18) || !(until < 9.2e18)) return std::nullopt;
  HoldRange range{std::llround(from), std::llround(until)};
  if (layer.clip.timelineDuration > 0) {
    range.from = std::max(range.from, layer.clip.timelineStart);
    range.until = std::min(range.until, rhv::project::ClipEnd(layer.clip));
  }
  if (range.from >= range.until) return std::nullopt;
  if (minimumLength > 0 && range.until - range.from < minimumLength) return std::nullopt;
  return range;
}

std::optional<std::int64_t> NextTimePastHold(std::int64_t next, const HoldRange& range,
                                             crl::Rational frameRate,
                                             const ProgramPlaybackOptions& playback,
                                             std::int64_t sequenceDuration) {
  const bool reverse = Reverse(playback);
  auto inside = [&](std::int64_t time) {
    return reverse ? time >= range.from : time < range.until;
  };
  std::int64_t time = next;
  for (int step = 0; step < 1024; ++step) {
    if (!inside(time)) return time;
    const auto after = NextPlaybackTime(time, frameRate, playback, sequenceDuration);
    if (!after || (reverse ? *after >= time : *after <= time)) return std::nullopt;
    time = *after;
  }
  return inside(time) ? std::nullopt : std::optional<std::int64_t>(time);
}

}  // namespace rhv::engine
