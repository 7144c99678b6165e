#include <algorithm>
#include <cmath>
#include <optional>

#include "automation/choreography/plan.h"
#include "automation/choreography/ticks.h"
#include "platform/time/tick_math.h"

namespace crl::ui::choreo {
namespace {

std::int64_t FrameLength(Rational rate) {
  if (rate.num == 0 || rate.den == 0) return 0;
  return MulDiv128Truncated(kTicksPerSecond, rate.den, rate.num);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

TargetKind KindFromName(const std::string& name) {
  if (name == "camera") return TargetKind::Camera;
  if (name == "scrim") return TargetKind::Scrim;
  if (name == "pointer") return TargetKind::Pointer;
  return TargetKind::Element;
}

// The event a cue without targets (or a setup cue) stands for; nothing for motion verbs.
std::optional<EventKind> EventOfVerb(Verb verb) {
  switch (verb) {
    case Verb::Show:
      return EventKind::Show;
    case Verb::Hide:
      return EventKind::Hide;
    case Verb::Focus:
      return EventKind::Focus;
    case Verb::Maximize:
      return EventKind::Maximize;
    case Verb::Action:
      return EventKind::Action;
    case Verb::Call:
      return EventKind::Call;
    case Verb::Playhead:
      return EventKind::Playhead;
    case Verb::Key:
      return EventKind::Key;
    case Verb::Type:
      return EventKind::Type;
    default:
      return std::nullopt;
  }
}

bool IsPointerVerb(Verb verb) {
  return verb == Verb::Pointer || verb == Verb::Click || verb == Verb::DoubleClick ||
         verb == Verb::RightClick || verb == Verb::Wheel;
}

class PlanBuilder {
 public:
  explicit PlanBuilder(Plan& plan) : plan_(plan) {}

  std::int64_t SecondsToTicks(double seconds) const {
    return SecondsToFrameTicks(seconds, plan_.fps);
  }

  void ScheduleCues(const std::vector<Cue>& cues, std::int64_t groupStart) {
    for (const Cue& cue : cues) {
      std::int64_t start = 0;
      switch (cue.placement) {
        case Placement::After:
          start = cursor_ + SecondsToTicks(cue.after);
          break;
        case Placement::At:
          start = groupStart + SecondsToTicks(cue.at);
          break;
        case Placement::With:
          start = lastStart_;
          break;
      }
      start = std::max<std::int64_t>(start, 0);
      std::int64_t end = start;
      if (cue.isGroup) {
        const std::int64_t saved = cursor_;
        cursor_ = start;
        ScheduleCues(cue.children, start);
        end = cursor_;
        cursor_ = saved;
      } else if (cue.verb == Verb::Hold) {
        end = start + SecondsToTicks(std::max(cue.duration, 0.0));
      } else if (cue.targets.empty()) {
        end = CompileEventCue(cue, start);
      } else {
        end = Stagger(cue, start);
      }
      lastStart_ = start;
      cursor_ = std::max(cursor_, end);
    }
  }

  void AddEvent(Event event) {
    const std::int64_t frame = FrameLength(plan_.fps);
    if (frame > 0) event.time = FloorDiv(event.time, frame) * frame;
    plan_.events.push_back(std::move(event));
  }

  std::int32_t TargetIndex(const std::string& name, TargetKind kind) {
    for (std::size_t i = 0; i < plan_.targets.size(); ++i) {
      if (plan_.targets[i].name == name) return static_cast<std::int32_t>(i);
    }
    PlanTarget target;
    target.kind = kind;
    target.name = name;
    target.ResetTracks();
    plan_.targets.push_back(std::move(target));
    return static_cast<std::int32_t>(plan_.targets.size() - 1);
  }

 private:
  std::int64_t Stagger(const Cue& cue, std::int64_t start) {
    const std::size_t n = cue.targets.size();
    const double stepSeconds = cue.stagger > 0 ? cue.stagger : (n >= 2 ? 0.045 : 0.0);
    const std::int64_t step = SecondsToTicks(stepSeconds);
    if (n >= 9 && step > 0) {
      plan_.warnings.push_back("a stagger of more than eight items stops reading as one gesture");
    }
    std::int64_t end = start;
    const double half = (static_cast<double>(n) - 1) / 2;
    for (std::size_t i = 0; i < n; ++i) {
      std::int64_t slot = 0;
      if (n > 1) {
        const double distance = std::fabs(static_cast<double>(i) - half);
        switch (cue.staggerOrder) {
          case StaggerOrder::Forward:
            slot = static_cast<std::int64_t>(i);
            break;
          case StaggerOrder::Reverse:
            slot = static_cast<std::int64_t>(n - 1 - i);
            break;
          case StaggerOrder::CenterOut:
            slot = std::llround(distance);
            break;
          case StaggerOrder::EdgesIn:
            slot = std::llround(half - distance);
            break;
        }
      }
      const std::int64_t targetStart = start + step * slot;
      end = std::max({end, targetStart, CompileTargetCue(cue, cue.targets[i], targetStart)});
    }
    return end;
  }

  std::int64_t CompileEventCue(const Cue& cue, std::int64_t start) {
    // Show, hide, focus and maximize need targets: without any they do nothing.
    const std::optional<EventKind> kind = EventOfVerb(cue.verb);
    if (!kind || *kind <= EventKind::Maximize) return start;
    AddEvent(Event{start, 0, *kind, -1, cue.argument, cue.payload, cue.value});
    return start;
  }

  static double DefaultDuration(const Cue& cue) {
    switch (cue.verb) {
      case Verb::Lift:
        return cue.entrance == Entrance::PunchIn ? 0.24 : 0.36;
      case Verb::Settle:
        return 0.2;
      case Verb::Move:
        return 0.36;
      case Verb::Dim:
      case Verb::Spotlight:
        return 0.24;
      case Verb::Camera:
        return 0.8;
      case Verb::Pointer:
        return 0.45;
      default:
        return 0;
    }
  }

  static EaseSpec DefaultEase(const Cue& cue) {
    EaseSpec ease;
    const auto spring = [&](float response, float damping) {
      ease.kind = EaseKind::Spring;
      ease.response = response;
      ease.damping = damping;
    };
    switch (cue.verb) {
      case Verb::Lift:
        cue.entrance == Entrance::PunchIn ? spring(0.24f, 0.9f) : spring(0.38f, 0.62f);
        break;
      case Verb::Settle:
      case Verb::Move:
      case Verb::Camera:
      case Verb::Pointer:
        spring(0.45f, 0.82f);
        break;
      default:
        break;
    }
    return ease;
  }

  std::int64_t CompileTargetCue(const Cue& cue, const std::string& name, std::int64_t a) {
    std::int64_t r = a;
    std::string written = name;
    if (cue.verb == Verb::Dim || cue.verb == Verb::Spotlight) {
      written = "scrim";
    } else if (cue.verb == Verb::Camera) {
      written = "camera";
    } else if (IsPointerVerb(cue.verb)) {
      TargetIndex(name, KindFromName(name));
      written = "pointer";
    }
    const std::int32_t index = TargetIndex(written, KindFromName(written));
    // Targets may be appended below: reach the target through its index, never a kept reference.
    const auto target = [&]() -> PlanTarget& {
      return plan_.targets[static_cast<std::size_t>(index)];
    };
    if (cue.stretch >= 0) target().stretch = cue.stretch;
    if (cue.lean >= 0) target().lean = cue.lean;
    if (cue.arc >= 0) target().arc = cue.arc;
    if (cue.hasRevealFrom) target().revealEdge = cue.revealFrom;

    const std::int64_t f = SecondsToTicks(cue.duration >= 0 ? cue.duration : DefaultDuration(cue));
    const EaseSpec ease = cue.hasEase ? cue.ease : DefaultEase(cue);
    const double anticipation = cue.anticipate >= 0 ? cue.anticipate : 0.08;
    const double land = cue.land >= 0 ? cue.land : 0.08;

    bool moves = false;
    bool setsScale = false, setsShadow = false, setsGlow = false;
    for (const ChannelSetting& setting : cue.channels) {
      ChannelTrack& track = target().Track(setting.channel);
      const double u = setting.value;
      std::int64_t segStart = a;
      std::int64_t segLen = f;
      const double v = track.ValueAt(a);
      if (anticipation > 0 && f >= 1 && u != v) {
        const auto w = static_cast<std::int64_t>(static_cast<double>(f) * 0.15);
        if (w > 0) {
          track.AddCurve(a, w, v - (u - v) * anticipation, platform::Easing::Smooth);
          segStart = a + w;
          segLen = f - w;
        }
      }
      std::int64_t end = 0;
      switch (ease.kind) {
        case EaseKind::Curve:
          end = track.AddCurve(segStart, segLen, u, ease.curve);
          break;
        case EaseKind::Bezier:
          end = track.AddBezier(segStart, segLen, u, ease.x1, ease.y1, ease.x2, ease.y2);
          break;
        case EaseKind::Spring:
          end = track.AddSpring(
              segStart, u, segLen > 0 ? static_cast<float>(TicksToSeconds(segLen)) : ease.response,
              ease.damping);
          break;
      }
      r = std::max(r, end);
      moves = moves || setting.channel == Channel::X || setting.channel == Channel::Y;
      setsScale = setsScale || setting.channel == Channel::Scale;
      setsShadow = setsShadow || setting.channel == Channel::Shadow;
      setsGlow = setsGlow || setting.channel == Channel::Glow;
    }

    switch (cue.verb) {
      case Verb::Lift: {
        AddEvent(Event{a, 0, EventKind::Lift, index, {}, {}, 0});
        if ((cue.center || cue.inView) && !moves) {
          target().keepInView = true;
          target().viewMode = cue.inView ? 1 : 0;
          target().keepInViewAt = a;
          target().keepInViewResponse = ease.response;
          target().keepInViewDamping = ease.damping;
        }
        const bool fade = cue.entrance == Entrance::Fade;
        if (!setsScale && !fade)
          r = std::max(r, AddEased(target().Track(Channel::Scale), a, f, 1.06, ease));
        if (!fade) {
          if (!setsShadow) {
            r = std::max(
                r, target().Track(Channel::Shadow).AddCurve(a, f, 0.35, platform::Easing::EaseOut));
          }
          if (!setsGlow) {
            ChannelTrack& glow = target().Track(Channel::Glow);
            const std::int64_t g1 = SecondsToTicks(0.18);
            glow.AddCurve(a, g1, 0.6, platform::Easing::EaseOut);
            r = std::max(
                r, glow.AddCurve(a + g1, SecondsToTicks(0.6), 0.25, platform::Easing::Smooth));
          }
        }
        target().AddImpact(r, land, !moves);
        r = std::max(r, target().Track(Channel::ScaleY).EndTime());
        break;
      }
      case Verb::Settle: {
        if (target().keepInView && target().returnAt == kNoTick) {
          target().returnAt = a;
          target().returnResponse = ease.response;
          target().returnDamping = ease.damping;
        }
        std::int64_t w =
            std::max({r, AddEased(target().Track(Channel::Scale), a, f, 1.0, ease),
                      target().Track(Channel::Shadow).AddCurve(a, f, 0, platform::Easing::EaseOut),
                      target().Track(Channel::Glow).AddCurve(a, f, 0, platform::Easing::EaseOut)});
        for (const Channel channel :
             {Channel::Rotation, Channel::X, Channel::Y, Channel::SkewX, Channel::SkewY}) {
          ChannelTrack& track = target().Track(channel);
          if (!track.segments.empty())
            w = std::max(w, track.AddCurve(a, f, 0, platform::Easing::EaseOut));
        }
        target().AddImpact(w, 0.05, !moves);
        r = std::max(w, target().Track(Channel::ScaleY).EndTime());
        AddEvent(Event{r, 0, EventKind::Drop, index, {}, {}, 0});
        break;
      }
      case Verb::Dim:
      case Verb::Spotlight: {
        r = std::max(
            r, target()
                   .Track(Channel::Opacity)
                   .AddCurve(a, f, cue.hasValue ? cue.value : 0.55, platform::Easing::Smooth));
        for (const std::string& lit : cue.except) {
          AddEvent(Event{a, 0, EventKind::Lift, TargetIndex(lit, TargetKind::Element), {}, {}, 0});
        }
        if (cue.verb == Verb::Spotlight) {
          AddEvent(Event{a, 0, EventKind::Lift, TargetIndex(name, TargetKind::Element), {}, {}, 0});
        }
        break;
      }
      case Verb::Show:
      case Verb::Hide:
      case Verb::Focus:
      case Verb::Maximize: {
        const EventKind kind = cue.verb == Verb::Show    ? EventKind::Show
                               : cue.verb == Verb::Hide  ? EventKind::Hide
                               : cue.verb == Verb::Focus ? EventKind::Focus
                                                         : EventKind::Maximize;
        AddEvent(Event{a, 0, kind, index, name, {}, 0});
        break;
      }
      case Verb::Camera: {
        const double zoom = cue.hasValue ? cue.value : 1.4;
        r = std::max(r, AddEased(target().Track(Channel::Scale), a, f, zoom, ease));
        if (zoom > 1.6) plan_.warnings.push_back("camera zoom past the cap reads as a crop");
        break;
      }
      case Verb::Pointer: {
        if (target().Track(Channel::Opacity).segments.empty())
          target().Track(Channel::Opacity).SetAt(a, 1);
        if (target().Track(Channel::Scale).segments.empty())
          target().Track(Channel::Scale).SetAt(a, 1.5);
        AddEvent(Event{a, f, EventKind::PointerMove, index, name, {}, 0});
        r = std::max(r, a + f);
        break;
      }
      case Verb::Click:
      case Verb::DoubleClick:
      case Verb::RightClick: {
        const std::int64_t p = SecondsToTicks(0.06);
        ChannelTrack& scale = target().Track(Channel::Scale);
        scale.AddCurve(a, p, 1.35, platform::Easing::EaseOut);
        const std::int64_t s = scale.AddSpring(a + p, 1.5, 0.38f, 0.62f);
        AddEvent(Event{a, 0, EventKind::ButtonDown, index, name, {}, 0});
        AddEvent(Event{a + p, 0, EventKind::ButtonUp, index, name, {}, 0});
        r = std::max(r, s);
        break;
      }
      case Verb::Wheel:
        AddEvent(Event{a, 0, EventKind::Wheel, index, name, {}, cue.hasValue ? cue.value : -3});
        break;
      default:
        break;
    }
    return r;
  }

  Plan& plan_;
  std::int64_t cursor_ = 0;
  std::int64_t lastStart_ = 0;
};

}  // namespace

std::int64_t SecondsToFrameTicks(double seconds, Rational rate) {
  const std::int64_t frame = FrameLength(rate);
  if (frame <= 0 || !std::isfinite(seconds)) return 0;
  const double ticks = std::round(seconds * static_cast<double>(kTicksPerSecond));
  // Times past the 64-bit range saturate instead of overflowing.
  const double limit = 9.2e18;
  const auto t = static_cast<std::int64_t>(std::clamp(ticks, -limit, limit));
  return FloorDiv(t, frame) * frame;
}

void PlanTarget::ResetTracks() {
  const bool hidden = kind == TargetKind::Scrim || kind == TargetKind::Pointer;
  for (int i = 0; i < kChannelCount; ++i) {
    const auto channel = static_cast<Channel>(i);
    tracks[static_cast<std::size_t>(i)].Reset(ChannelRest(channel, hidden),
                                              ChannelThreshold(channel));
  }
}

void PlanTarget::AddImpact(std::int64_t start, double amount, bool horizontal) {
  if (amount <= 0) return;
  constexpr std::int64_t kOut = 15240960000;  // 0.06 s
  ChannelTrack& x = Track(Channel::ScaleX);
  ChannelTrack& y = Track(Channel::ScaleY);
  x.AddCurve(start, kOut, horizontal ? 1 + amount : 1 - amount, platform::Easing::EaseOut);
  y.AddCurve(start, kOut, horizontal ? 1 - amount : 1 + amount, platform::Easing::EaseOut);
  x.AddSpring(start + kOut, 1, 0.38f, 0.62f);
  y.AddSpring(start + kOut, 1, 0.38f, 0.62f);
}

Plan Compile(const Document& document) {
  Plan plan;
  plan.version = document.version;
  plan.app = document.app;
  plan.canvasWidth = document.canvasWidth;
  plan.canvasHeight = document.canvasHeight;
  plan.canvasScale = document.canvasScale;
  plan.fps = document.fps;
  plan.shutter = document.shutter;
  plan.samples = document.samples < 2 ? 1 : document.samples;
  for (const Cue& cue : document.setup) {
    // Setup keeps only what changes the interface or the application, never keys or typing.
    const std::optional<EventKind> kind = EventOfVerb(cue.verb);
    if (!kind || cue.isGroup || *kind == EventKind::Key || *kind == EventKind::Type) continue;
    const std::string text =
        cue.argument.empty() && !cue.targets.empty() ? cue.targets.front() : cue.argument;
    plan.setupEvents.push_back(Event{0, 0, *kind, -1, text, cue.payload, 0});
  }
  PlanBuilder builder(plan);
  builder.ScheduleCues(document.cues, 0);
  std::int64_t duration = 0;
  for (const PlanTarget& target : plan.targets) {
    for (const ChannelTrack& track : target.tracks)
      duration = std::max(duration, track.EndTime());
  }
  for (const Event& event : plan.events)
    duration = std::max(duration, event.time);
  const std::int64_t frame = FrameLength(plan.fps);
  if (frame > 0) {
    const std::int64_t frames = FloorDiv(duration, frame);
    plan.duration = frames * frame < duration ? (frames + 1) * frame : frames * frame;
  } else {
    plan.duration = duration;
  }
  std::stable_sort(plan.events.begin(), plan.events.end(),
                   [](const Event& a, const Event& b) { return a.time < b.time; });
  if (plan.duration > 8 * kTicksPerSecond) {
    plan.warnings.push_back("longer than eight seconds, which is past what a loop holds");
  }
  return plan;
}

}  // namespace crl::ui::choreo
