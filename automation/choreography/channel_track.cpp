#include "automation/choreography/channel_track.h"

#include <algorithm>
#include <cmath>

#include "automation/choreography/ticks.h"

namespace crl::ui::choreo {
namespace {

platform::Spring SpringOf(const Segment& segment) {
  return platform::Spring{segment.response, segment.damping};
}

Segment Move(std::int64_t start, std::int64_t end, double to) {
  Segment segment;
  segment.start = start;
  segment.end = end;
  segment.to = to;
  return segment;
}

}  // namespace

double Segment::Progress(std::int64_t tick) const {
  if (end <= start) return 1;
  return std::clamp(static_cast<double>(tick - start) / static_cast<double>(end - start), 0.0, 1.0);
}

void ChannelTrack::Reset(double restValue, double settleThreshold) {
  segments.clear();
  rest = restValue;
  threshold = settleThreshold > 0 ? settleThreshold : 0.0001;
}

void ChannelTrack::AddSegment(Segment segment) {
  if (segment.end < segment.start) segment.end = segment.start;
  if (segment.fromCurrent) {
    segment.from = ValueAt(segment.start);
    segment.velocity = VelocityAt(segment.start);
  }
  while (!segments.empty() && segments.back().start >= segment.start)
    segments.pop_back();
  if (!segments.empty() && segments.back().end > segment.start) segments.back().cut = segment.start;
  if (segment.velocity != 0 && segment.kind != EaseKind::Spring &&
      segment.end - segment.start >= 1) {
    const bool springy =
        segment.kind == EaseKind::Curve && (segment.curve == platform::Easing::Anticipate ||
                                            segment.curve == platform::Easing::Overshoot);
    segment.kind = EaseKind::Spring;
    segment.response = static_cast<float>(TicksToSeconds(segment.end - segment.start));
    segment.damping = springy ? 0.62f : 1.0f;
  }
  if (segment.kind == EaseKind::Spring) {
    const double settle = platform::SpringSettleTime(SpringOf(segment), segment.from, segment.to,
                                                     segment.velocity, threshold);
    segment.end = segment.start + static_cast<std::int64_t>(
                                      std::round(settle * static_cast<double>(kTicksPerSecond)));
  }
  segments.push_back(segment);
}

std::int64_t ChannelTrack::AddCurve(std::int64_t start, std::int64_t duration, double to,
                                    platform::Easing curve) {
  Segment segment = Move(start, start + std::max<std::int64_t>(duration, 0), to);
  segment.curve = curve;
  AddSegment(segment);
  return segments.back().end;
}

std::int64_t ChannelTrack::AddBezier(std::int64_t start, std::int64_t duration, double to, float x1,
                                     float y1, float x2, float y2) {
  Segment segment = Move(start, start + std::max<std::int64_t>(duration, 0), to);
  segment.kind = EaseKind::Bezier;
  segment.x1 = x1;
  segment.y1 = y1;
  segment.x2 = x2;
  segment.y2 = y2;
  AddSegment(segment);
  return segments.back().end;
}

std::int64_t ChannelTrack::AddSpring(std::int64_t start, double to, float response, float damping) {
  Segment segment = Move(start, start, to);
  segment.kind = EaseKind::Spring;
  segment.response = response;
  segment.damping = damping;
  AddSegment(segment);
  return segments.back().end;
}

void ChannelTrack::SetAt(std::int64_t tick, double value) {
  Segment segment = Move(tick, tick, value);
  segment.curve = platform::Easing::Linear;
  AddSegment(segment);
}

const Segment* ChannelTrack::SegmentAt(std::int64_t tick) const {
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    if (it->start <= tick) return &*it;
  }
  return nullptr;
}

std::int64_t ChannelTrack::EndTime() const {
  return segments.empty() ? 0 : segments.back().end;
}

double ChannelTrack::ValueAt(std::int64_t tick) const {
  const Segment* s = SegmentAt(tick);
  if (s == nullptr) return rest;
  if (tick >= s->end) return s->to;
  if (tick == s->start) return s->from;
  const double progress = s->Progress(tick);
  switch (s->kind) {
    case EaseKind::Bezier:
      return s->from +
             (s->to - s->from) *
                 platform::CubicBezierEasing{s->x1, s->y1, s->x2, s->y2}.Evaluate(progress);
    case EaseKind::Spring:
      return platform::SpringValue(SpringOf(*s), TicksToSeconds(tick - s->start), s->from, s->to,
                                   s->velocity);
    case EaseKind::Curve:
      break;
  }
  return s->from + (s->to - s->from) * platform::ApplyEasing(progress, s->curve);
}

double ChannelTrack::VelocityAt(std::int64_t tick) const {
  const Segment* s = SegmentAt(tick);
  if (s == nullptr || tick >= s->end) return 0;
  if (s->kind == EaseKind::Spring) {
    return platform::SpringVelocity(SpringOf(*s), TicksToSeconds(tick - s->start), s->from, s->to,
                                    s->velocity);
  }
  if (s->end - s->start < 1) return 0;
  const double span = (s->to - s->from) / TicksToSeconds(s->end - s->start);
  const double progress = s->Progress(tick);
  if (s->kind == EaseKind::Bezier) {
    return platform::CubicBezierEasing{s->x1, s->y1, s->x2, s->y2}.Slope(progress) * span;
  }
  return platform::EasingSlope(progress, s->curve) * span;
}

std::int64_t AddEased(ChannelTrack& track, std::int64_t start, std::int64_t duration, double to,
                      const EaseSpec& ease) {
  switch (ease.kind) {
    case EaseKind::Curve:
      return track.AddCurve(start, duration, to, ease.curve);
    case EaseKind::Bezier:
      return track.AddBezier(start, duration, to, ease.x1, ease.y1, ease.x2, ease.y2);
    case EaseKind::Spring:
      return track.AddSpring(
          start, to, duration >= 1 ? static_cast<float>(TicksToSeconds(duration)) : ease.response,
          ease.damping);
  }
  return start + duration;
}

double ChannelRest(Channel channel, bool hiddenAtRest) {
  switch (channel) {
    case Channel::Scale:
    case Channel::ScaleX:
    case Channel::ScaleY:
    case Channel::Reveal:
      return 1;
    case Channel::Opacity:
      return hiddenAtRest ? 0 : 1;
    case Channel::AnchorX:
    case Channel::AnchorY:
      return 0.5;
    default:
      return 0;
  }
}

double ChannelThreshold(Channel channel) {
  switch (channel) {
    case Channel::X:
    case Channel::Y:
      return 0.05;
    case Channel::Scale:
    case Channel::ScaleX:
    case Channel::ScaleY:
      return 0.0005;
    case Channel::Rotation:
    case Channel::SkewX:
    case Channel::SkewY:
      return 0.02;
    case Channel::AnchorX:
    case Channel::AnchorY:
      return 0.001;
    default:
      return 0.002;
  }
}

}  // namespace crl::ui::choreo
