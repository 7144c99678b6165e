// The gradient editor's pointer, keys and cursor.

#include <algorithm>
#include <cmath>

#include "ui/core/virtual_keys.h"
#include "ui/render/cursor_kind.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/color/gradient_editor.h"

namespace crl::ui {
namespace {

constexpr float kMoveSlop = 3;       // window units, not scaled
constexpr float kRemoveReach = 22;   // window units beyond the lane's outer edge

}  // namespace

bool GradientEditor::OnPointerDown(PointerEvent& e) {
  if (e.button != 1) return false;
  Focus();
  const Hit hit = HitTestStops(e.position);
  if (hit.kind == kMidpoint) {
    BeginDrag(kMidpoint, hit.lane, hit.index, e.position);
    return true;
  }
  if (hit.kind == kStopMarker) {
    SelectStop(hit.lane, hit.index);
    if (!(e.modifiers & kModAlt)) {
      BeginDrag(kStopMarker, hit.lane, hit.index, e.position);
      Invalidate(kDirtyPaint);
      return true;
    }
    // Alt duplicates the stop, and the duplicate follows the pointer.
    const size_t before = StopCount(hit.lane);
    if (before < kMostStops && onAddStop_) {
      RequestAdd(hit.lane, StopPosition(hit.lane, hit.index));
      if (StopCount(hit.lane) > before && selection_.lane == hit.lane && selection_.index >= 0) {
        BeginDrag(kStopMarker, hit.lane, selection_.index, e.position);
      }
    }
    return true;
  }
  const Rect strip = StripRect();
  const float s = UiScale();
  Lane lane = Lane::Color;
  const float opacityTop = BandTop(Lane::Opacity), colorTop = BandTop(Lane::Color);
  if (e.position.y >= opacityTop && e.position.y < opacityTop + 16 * s && e.position.x >= strip.x &&
      e.position.x < strip.x + strip.width) {
    lane = Lane::Opacity;
  } else if (e.position.y >= colorTop && e.position.y < colorTop + 16 * s && e.position.x >= strip.x &&
             e.position.x < strip.x + strip.width) {
    lane = Lane::Color;
  } else if (RectContains(strip, e.position)) {
    lane = e.position.y < strip.y + strip.height / 2 ? Lane::Opacity : Lane::Color;
  } else {
    return false;
  }
  RequestAdd(lane, XToPosition(e.position.x));
  return true;
}

bool GradientEditor::OnPointerMove(PointerEvent& e) {
  if (drag_.mode == kNothing) {
    const Hit hit = HitTestStops(e.position);
    if (!(hit == hover_)) {
      hover_ = hit;
      Invalidate(kDirtyPaint);
    }
    return false;
  }
  if (!drag_.moved) {
    if (std::hypot(e.position.x - drag_.press.x, e.position.y - drag_.press.y) < kMoveSlop) return true;
    drag_.moved = true;
  }
  if (drag_.mode == kMidpoint) {
    const int32_t next = NextInOrder(drag_.lane, drag_.index);
    if (next < 0) return true;
    const double from = StopPosition(drag_.lane, drag_.index);
    const double span = StopPosition(drag_.lane, next) - from;
    if (std::fabs(span) < 1e-9) return true;
    Midpoint(drag_.lane, drag_.index) = std::clamp((XToPosition(e.position.x) - from) / span * 100, 1.0, 99.0);
    NotifyChanged(false);
    return true;
  }
  const float s = UiScale();
  bool inZone = false;
  if (StopCount(drag_.lane) > 1) {
    inZone = drag_.lane == Lane::Opacity ? e.position.y < BandTop(Lane::Opacity) - kRemoveReach
                                         : e.position.y > BandTop(Lane::Color) + 16 * s + kRemoveReach;
  }
  if (inZone != drag_.removeZone) {
    drag_.removeZone = inZone;
    Invalidate(kDirtyPaint);
  }
  if (inZone) return true;
  // The grab offset is kept: the stop moves as far as the pointer did.
  double position = std::clamp(drag_.startPosition + (XToPosition(e.position.x) - XToPosition(drag_.press.x)), 0.0, 100.0);
  if (!(e.modifiers & kModAlt)) position = SnapPosition(position);
  SetStopPosition(drag_.lane, drag_.index, position);
  NotifyChanged(false);
  return true;
}

bool GradientEditor::OnPointerUp(PointerEvent&) {
  if (drag_.mode == kNothing) return false;
  const Drag ended = drag_;
  drag_ = {};
  if (ended.mode == kStopMarker && ended.removeZone) {
    ramp_ = dragStart_;
    RebuildPreview();
    Invalidate(kDirtyPaint);
    if (onRemoveStop_) {
      auto callback = onRemoveStop_;
      callback(ended.lane, ended.index);
    }
    return true;
  }
  if (ramp_ == dragStart_) {
    Invalidate(kDirtyPaint);
    return true;
  }
  NotifyChanged(true);
  return true;
}

bool GradientEditor::OnPointerCaptureLost() {
  CancelDrag();
  return true;
}

bool GradientEditor::OnDoubleClick(PointerEvent& e) {
  if (e.button != 1) return false;
  const Hit hit = HitTestStops(e.position);
  if (hit.kind == kMidpoint) {
    Midpoint(hit.lane, hit.index) = 50;
    NotifyChanged(true);
    return true;
  }
  if (hit.kind != kStopMarker) return false;
  SelectStop(hit.lane, hit.index);
  if (onActivateStop_) {
    auto callback = onActivateStop_;
    callback(hit.lane, hit.index);
  }
  return true;
}

bool GradientEditor::OnKeyDown(KeyEvent& e) {
  if (e.key == vk::kEscape && drag_.mode != kNothing) return CancelDrag();
  const Lane lane = selection_.lane;
  const int32_t index = selection_.index;
  if (e.key == vk::kTab) {
    const std::vector<int32_t> order = SortedStops(lane);
    if (order.empty()) return false;
    const auto found = std::find(order.begin(), order.end(), index);
    const auto place = found == order.end() ? 0 : found - order.begin();
    const auto next = place + ((e.modifiers & kModShift) ? -1 : 1);
    if (next < 0 || next >= static_cast<std::ptrdiff_t>(order.size())) return false;
    SelectStop(lane, order[static_cast<size_t>(next)]);
    return true;
  }
  if (e.key == vk::kUp || e.key == vk::kDown) {
    const Lane target = e.key == vk::kUp ? Lane::Opacity : Lane::Color;
    if (StopCount(target) == 0) return true;
    const double from = index >= 0 && static_cast<size_t>(index) < StopCount(lane) ? StopPosition(lane, index) : 0;
    int32_t nearest = 0;
    for (size_t i = 1; i < StopCount(target); ++i) {
      if (std::fabs(StopPosition(target, static_cast<int32_t>(i)) - from) <
          std::fabs(StopPosition(target, nearest) - from)) {
        nearest = static_cast<int32_t>(i);
      }
    }
    SelectStop(target, nearest);
    return true;
  }
  if (index < 0 || StopCount(lane) == 0) return false;
  const double position = StopPosition(lane, index);
  const bool ctrl = (e.modifiers & kModCtrl) != 0;
  switch (e.key) {
    case vk::kLeft:
    case vk::kRight: {
      const double step = (e.modifiers & kModShift) ? 1 : 0.1;
      SetStopPosition(lane, index, position + (e.key == vk::kLeft ? -step : step));
      NotifyChanged(true);
      return true;
    }
    case vk::kHome:
    case vk::kEnd:
      SetStopPosition(lane, index, e.key == vk::kHome ? 0 : 100);
      NotifyChanged(true);
      return true;
    case vk::kBackspace:
    case vk::kDelete:
      // The last stop of a lane stays.
      if (StopCount(lane) >= 2 && onRemoveStop_) {
        auto callback = onRemoveStop_;
        callback(lane, index);
      }
      return true;
    case vk::kReturn:
      if (onActivateStop_) {
        auto callback = onActivateStop_;
        callback(lane, index);
      }
      return true;
    case vk::kInsert: {
      const int32_t next = NextInOrder(lane, index);
      RequestAdd(lane, (position + (next < 0 ? 100 : StopPosition(lane, next))) / 2);
      return true;
    }
    default:
      if (e.key == 'D' && ctrl) {
        RequestAdd(lane, position);
        return true;
      }
      return false;
  }
}

int32_t GradientEditor::GetCursor(Point point, KeyMod) {
  if (drag_.mode != kNothing || HitTestStops(point).kind != kNothing) return kCursorResizeHorizontal;
  const Rect strip = StripRect();
  const float s = UiScale();
  const Rect lanes{strip.x, BandTop(Lane::Opacity), strip.width, strip.height + 32 * s};
  return RectContains(lanes, point) ? kCursorPenAdd : kCursorNone;
}

}  // namespace crl::ui
