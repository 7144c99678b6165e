#include <algorithm>
#include <cmath>

#include "app/context/editor_context.h"

namespace rhv::app {
namespace {

constexpr std::int64_t kTenSeconds = 2540160000000;

double ClampZoom(double zoom) {
  return std::clamp(zoom, TimelineViewState::kMinZoom, TimelineViewState::kMaxZoom);
}

// Starts fast and settles: 1 - (1 - t)^3.
double EaseOut(double t) {
  if (t <= 0.0) return 0.0;
  const double rest = 1.0 - std::min(t, 1.0);
  return 1.0 - rest * rest * rest;
}

std::int64_t ScrollForAnchor(std::int64_t anchor, double fraction, float width, double zoom) {
  return std::max<std::int64_t>(
      0, static_cast<std::int64_t>(static_cast<double>(anchor) - fraction * width * zoom));
}

}  // namespace

void EditorContext::SetTimelineScroll(std::int64_t ticks) {
  StopTimelineAnimations();
  ticks = std::max<std::int64_t>(ticks, 0);
  if (ticks == timelineView_.scroll) return;
  timelineView_.scroll = ticks;
  RaiseEvent(Event::TimelineViewChanged);
}

void EditorContext::ScrollTimelineTo(std::int64_t ticks) {
  ticks = std::max<std::int64_t>(ticks, 0);
  auto& scroll = timelineView_.scrollAnimation;
  if (ticks == timelineView_.scroll && !scroll.active) return;
  timelineView_.zoomAnimation.active = false;
  if (motionEnabled_) {
    scroll = {true, timelineView_.scroll, ticks, 0.0f, motionDurationMs_};
    RaiseEvent(Event::TimelineViewChanged);
    return;
  }
  scroll.active = false;
  if (ticks == timelineView_.scroll) return;
  timelineView_.scroll = ticks;
  RaiseEvent(Event::TimelineViewChanged);
}

void EditorContext::EaseTimelineScrollToward(std::int64_t target, double elapsedSeconds) {
  StopTimelineAnimations();
  target = std::max<std::int64_t>(target, 0);
  const std::int64_t current = timelineView_.scroll;
  if (target == current) return;
  std::int64_t next = target;
  if (motionEnabled_) {
    const float ms = static_cast<float>(
        std::clamp(std::isfinite(elapsedSeconds) ? elapsedSeconds : 0.0, 0.0, 0.1) * 1000.0);
    if (!(ms > 0.0f)) return;
    // The distance halves every 70 ms.
    const double eased = std::round(std::pow(0.5, ms / 70.0) * static_cast<double>(current - target) +
                                    static_cast<double>(target));
    const auto stepped = std::max<std::int64_t>(static_cast<std::int64_t>(eased), 0);
    next = std::llabs(stepped - target) >= 2 ? stepped : target;
    if (next == current) return;
  }
  timelineView_.scroll = next;
  RaiseEvent(Event::TimelineViewChanged);
}

void EditorContext::SetTimelineZoom(double ticksPerPixel) {
  StopTimelineAnimations();
  if (!std::isfinite(ticksPerPixel)) return;
  const double zoom = ClampZoom(ticksPerPixel);
  if (zoom == timelineView_.zoom) return;
  timelineView_.zoom = zoom;
  RaiseEvent(Event::TimelineViewChanged);
}

void EditorContext::StartZoomAnimation(double to, std::int64_t anchor, double fraction,
                                       float width) {
  timelineView_.zoomAnimation = {true,  timelineView_.zoom, to, anchor, fraction,
                                 width, 0.0f,               motionDurationMs_};
  timelineView_.scrollAnimation.active = false;
}

void EditorContext::ZoomTimelineAround(double ticksPerPixel, std::int64_t anchor, float viewWidth,
                                       bool immediate) {
  if (!std::isfinite(ticksPerPixel)) return;
  const double zoom = ClampZoom(ticksPerPixel);
  const float width = std::max(viewWidth, 1.0f);
  const double span = std::max(timelineView_.zoom, 1.0) * width;
  const double fraction =
      span > 0 ? std::clamp(static_cast<double>(anchor - timelineView_.scroll) / span, 0.0, 1.0)
               : 0.5;
  const std::int64_t scroll = ScrollForAnchor(anchor, fraction, width, zoom);
  if (std::fabs(zoom - timelineView_.zoom) < 1e-6 && scroll == timelineView_.scroll) {
    StopTimelineAnimations();
    return;
  }
  if (!immediate && motionEnabled_) {
    StartZoomAnimation(zoom, anchor, fraction, width);
  } else {
    timelineView_.zoom = zoom;
    timelineView_.scroll = scroll;
    StopTimelineAnimations();
  }
  RaiseEvent(Event::TimelineViewChanged);
}

void EditorContext::ZoomToSequence(float viewWidth) {
  if (!(viewWidth >= 10.0f)) return;
  const std::int64_t duration = ActiveSequenceDuration();
  const std::int64_t length = duration > 0 ? duration : kTenSeconds;
  const double zoom = ClampZoom(
      static_cast<double>(std::max<std::int64_t>(static_cast<std::int64_t>(length * 1.05), 1)) /
      viewWidth);
  timelineView_.scrollAnimation.active = false;
  if (motionEnabled_) {
    StartZoomAnimation(zoom, 0, 0.0, viewWidth);
  } else {
    timelineView_.zoom = zoom;
    timelineView_.scroll = 0;
  }
  RaiseEvent(Event::TimelineViewChanged);
}

void EditorContext::ZoomToRange(std::int64_t start, std::int64_t end, float viewWidth) {
  if (start >= end || !(viewWidth >= 10.0f)) return;
  const double zoom = ClampZoom(static_cast<double>(end - start) / viewWidth);
  timelineView_.scrollAnimation.active = false;
  if (motionEnabled_) {
    StartZoomAnimation(zoom, start, 0.0, viewWidth);
  } else {
    timelineView_.zoom = zoom;
    timelineView_.scroll = std::max<std::int64_t>(start, 0);
  }
  RaiseEvent(Event::TimelineViewChanged);
}

void EditorContext::SetTimelineVerticalScroll(float pixels) {
  if (!std::isfinite(pixels)) return;
  pixels = std::max(pixels, 0.0f);
  if (pixels == timelineView_.verticalScroll) return;
  timelineView_.verticalScroll = pixels;
  RaiseEvent(Event::TimelineViewChanged);
}

bool EditorContext::AdvanceTimelineAnimation(double elapsedSeconds) {
  const float ms = static_cast<float>(
      std::clamp(std::isfinite(elapsedSeconds) ? elapsedSeconds : 0.0, 0.0, 0.1) * 1000.0);
  auto& zoom = timelineView_.zoomAnimation;
  if (zoom.active) {
    zoom.elapsed += ms;
    const double t = zoom.elapsed / std::max(zoom.duration, 1.0f);
    if (t < 1.0) {
      const double a = std::log(std::max(zoom.from, 1.0));
      const double b = std::log(std::max(zoom.to, 1.0));
      timelineView_.zoom = ClampZoom(std::exp(a + (b - a) * EaseOut(t)));
      timelineView_.scroll =
          ScrollForAnchor(zoom.anchorTime, zoom.anchorFraction, zoom.viewWidth, timelineView_.zoom);
      timelineView_.scrollAnimation.active = false;
      RaiseEvent(Event::TimelineViewChanged);
      return true;
    }
    zoom.active = false;
    timelineView_.zoom = ClampZoom(zoom.to);
    timelineView_.scroll =
        ScrollForAnchor(zoom.anchorTime, zoom.anchorFraction, zoom.viewWidth, timelineView_.zoom);
    RaiseEvent(Event::TimelineViewChanged);
  }
  auto& scroll = timelineView_.scrollAnimation;
  if (!scroll.active) return false;
  scroll.elapsed += ms;
  const double t = scroll.elapsed / std::max(scroll.duration, 1.0f);
  if (t >= 1.0) {
    timelineView_.scroll = scroll.to;
    scroll.active = false;
    RaiseEvent(Event::TimelineViewChanged);
    return false;
  }
  timelineView_.scroll = std::max<std::int64_t>(
      0, static_cast<std::int64_t>(std::llround(
             static_cast<double>(scroll.from) +
             static_cast<double>(scroll.to - scroll.from) * EaseOut(t))));
  RaiseEvent(Event::TimelineViewChanged);
  return true;
}

void EditorContext::SetTimelineGestureActive(bool active) {
  auto& view = timelineView_;
  if (view.dragActive == active && (active || !view.dragSnapOverride)) return;
  const bool hadOverride = view.dragSnapOverride;
  view.dragActive = active;
  view.dragSnapOverride = false;
  if (hadOverride) RaiseEvent(Event::TimelineSnappingChanged);
}

void EditorContext::SetDragSnapOverride(bool on) {
  // Only a running drag can invert snapping, and only for itself.
  if (!timelineView_.dragActive) on = false;
  if (on == timelineView_.dragSnapOverride) return;
  timelineView_.dragSnapOverride = on;
  RaiseEvent(Event::TimelineSnappingChanged);
}

void EditorContext::SetSnapping(bool on) {
  if (on == timelineView_.snapping) return;
  timelineView_.snapping = on;
  RaiseEvent(Event::TimelineSnappingChanged);
}

void EditorContext::SetSnapTargets(std::uint32_t bits) {
  if (bits == timelineView_.snapTargets) return;
  timelineView_.snapTargets = bits;
  RaiseEvent(Event::TimelineSnappingChanged);
}

void EditorContext::SetSnapTarget(std::uint32_t bits, bool on) {
  SetSnapTargets(on ? timelineView_.snapTargets | bits : timelineView_.snapTargets & ~bits);
}

void EditorContext::SetEditorTool(std::int32_t tool) {
  if (tool == timelineView_.editorTool) return;
  timelineView_.editorTool = tool;
  RaiseEvent(Event::EditorToolChanged);
}

void EditorContext::SetWaveformBands(std::int32_t style) {
  if (style != 0 && style != 1) style = 0;
  if (style == timelineView_.waveformStyle) return;
  timelineView_.waveformStyle = style;
  RaiseEvent(Event::TimelineDisplayChanged);
}

void EditorContext::SetWaveformFollowsVolume(bool on) {
  if (on == timelineView_.waveformFollowsVolume) return;
  timelineView_.waveformFollowsVolume = on;
  RaiseEvent(Event::TimelineDisplayChanged);
}

}  // namespace rhv::app
