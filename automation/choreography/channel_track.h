#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "automation/choreography/choreo_document.h"
#include "platform/curves/easing.h"

namespace crl::ui::choreo {

inline constexpr std::int64_t kNoTick = std::numeric_limits<std::int64_t>::min();

// One move of a channel from a value to another, shaped by a named curve, a cubic Bezier or a
// damped spring. Times are ticks.
struct Segment {
  std::int64_t start = 0;
  std::int64_t end = 0;
  double from = 0;
  double to = 0;
  std::int64_t cut = kNoTick;  // where a later segment took over while this one ran
  double velocity = 0;         // units per second at `start`, for springs
  bool fromCurrent = true;     // take `from` and `velocity` from the track when added
  EaseKind kind = EaseKind::Curve;
  platform::Easing curve = platform::Easing::Smooth;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float response = 0.45f;
  float damping = 0.82f;

  // clamp((t - start) / (end - start), 0, 1); 1 when the segment has no length.
  double Progress(std::int64_t tick) const;
};

// The animated value of one channel of a target. Every new move starts from the value the track
// has at that moment, and a move that starts while the track still moves inherits its velocity
// and becomes a spring, so interrupted motion never jumps.
class ChannelTrack {
 public:
  std::vector<Segment> segments;
  double rest = 0;
  double threshold = 0.0001;

  void Reset(double restValue, double settleThreshold);
  void AddSegment(Segment segment);
  // Each answers the tick at which the new segment ends.
  std::int64_t AddCurve(std::int64_t start, std::int64_t duration, double to,
                        platform::Easing curve);
  std::int64_t AddBezier(std::int64_t start, std::int64_t duration, double to, float x1, float y1,
                         float x2, float y2);
  std::int64_t AddSpring(std::int64_t start, double to, float response, float damping);
  // Holds the previous course up to `tick` and jumps to the value there.
  void SetAt(std::int64_t tick, double value);

  double ValueAt(std::int64_t tick) const;
  double VelocityAt(std::int64_t tick) const;  // units per second
  const Segment* SegmentAt(std::int64_t tick) const;
  std::int64_t EndTime() const;
};

// A segment shaped by the ease: its curve, its Bezier, or its spring (whose response becomes the
// duration in seconds when the duration is at least one tick).
std::int64_t AddEased(ChannelTrack& track, std::int64_t start, std::int64_t duration, double to,
                      const EaseSpec& ease);

// Rest value and settle threshold of each channel (for scrim and pointer targets opacity rests at
// 0).
double ChannelRest(Channel channel, bool hiddenAtRest);
double ChannelThreshold(Channel channel);

}  // namespace crl::ui::choreo
