#include <algorithm>
#include <cmath>

#include "ui/controls/views/canvas_view.h"
#include "ui/core/drag_session.h"

namespace crl::ui {
namespace {

constexpr int32_t kCanvasEnter = 13, kCanvasEscape = 27, kCanvasEnd = 35, kCanvasHome = 36,
                  kCanvasLeft = 37, kCanvasUp = 38, kCanvasRight = 39, kCanvasDown = 40,
                  kCanvasDelete = 46, kCanvasZero = 48, kCanvasA = 65, kCanvasAdd = 107,
                  kCanvasSubtract = 109, kCanvasF2 = 113, kCanvasPlus = 187, kCanvasMinus = 189;

bool StrictlyOverlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

Point CanvasView::DragOffsetAt(Point screen) const {
  const Point at = ToCanvas(screen);
  return {at.x - pressCanvas.x, at.y - pressCanvas.y};
}

Point CanvasView::SnapDragOffset(Point offset) const {
  if (items.empty() || std::none_of(selection.begin(), selection.end(), [](bool b) { return b; })) {
    return offset;
  }
  float left = 0, top = 0, right = 0, bottom = 0;
  bool first = true;
  for (int32_t i = 0; i < Count(); ++i) {
    if (!IsSelected(i)) continue;
    const Rect& r = items[static_cast<size_t>(i)];
    const float l = r.x + offset.x, t = r.y + offset.y;
    if (first) {
      left = l, top = t, right = l + r.width, bottom = t + r.height;
      first = false;
    } else {
      left = std::min(left, l), top = std::min(top, t);
      right = std::max(right, l + r.width), bottom = std::max(bottom, t + r.height);
    }
  }
  const float window = 8 / zoom;
  float bestX = window + 1, bestY = window + 1;
  const auto keep = [](float& best, float difference) {
    if (std::fabs(difference) < std::fabs(best)) best = difference;
  };
  for (int32_t i = 0; i < Count(); ++i) {
    if (IsSelected(i)) continue;
    const Rect& r = items[static_cast<size_t>(i)];
    for (const float edge : {r.x, r.x + r.width}) {
      keep(bestX, edge - left);
      keep(bestX, edge - right);
    }
    for (const float edge : {r.y, r.y + r.height}) {
      keep(bestY, edge - top);
      keep(bestY, edge - bottom);
    }
  }
  if (std::fabs(bestX) <= window) offset.x += bestX;
  if (std::fabs(bestY) <= window) offset.y += bestY;
  return offset;
}

void CanvasView::UpdateMarqueeSelection(Point pointer) {
  currentPoint = pointer;
  const Rect marquee = RectFromPoints(pressPoint, pointer);
  selection = selectionAtPress;
  selection.resize(items.size(), false);
  int32_t last = -1;
  for (int32_t i = 0; i < Count(); ++i) {
    if (StrictlyOverlaps(ItemRect(i), marquee)) {
      selection[static_cast<size_t>(i)] = true;
      last = i;
    }
  }
  if (last >= 0) focusIndex = last;
  Invalidate(kDirtyPaint);
  Notify();
}

bool CanvasView::AutoScrollTick(double seconds) {
  if (mode != GestureMode::kDragging && mode != GestureMode::kMarquee) return false;
  const Point step = AutoScrollDelta(ContentRect(), currentPoint, seconds, 3);
  if (step.x == 0 && step.y == 0) return false;
  pan.x += step.x / zoom;
  pan.y += step.y / zoom;
  fitPending = false;
  if (mode == GestureMode::kDragging) dragOffset = DragOffsetAt(currentPoint);
  else UpdateMarqueeSelection(currentPoint);
  Invalidate(kDirtyPaint);
  return true;
}

void CanvasView::EndGesture(bool commit) {
  const GestureMode was = mode;
  const Point offset = dragOffset;
  if (!commit) {
    if (was == GestureMode::kMarquee || was == GestureMode::kMarqueeArmed) {
      selection = selectionAtPress;
      selection.resize(items.size(), false);
      focusIndex = -1;
      for (int32_t i = Count() - 1; i >= 0; --i) {
        if (IsSelected(i)) {
          focusIndex = i;
          break;
        }
      }
    } else if (was == GestureMode::kPanning) {
      pan = panAtPress;
    }
  }
  mode = GestureMode::kIdle;
  pressedIndex = -1;
  dragOffset = {};
  selectionAtPress.clear();
  Invalidate(kDirtyPaint);
  if (commit && was == GestureMode::kDragging &&
      (std::fabs(offset.x) >= 0.5f || std::fabs(offset.y) >= 0.5f) && onItemsMoved) {
    auto callback = onItemsMoved;
    callback(SelectedIndices(), offset);
  }
}

bool CanvasView::OnPointerDown(PointerEvent& e) {
  if (e.button < 1 || e.button > 3) return false;
  wheelAccumulator = 0;
  Focus();
  gestureButton = e.button;
  pressPoint = currentPoint = e.position;
  pressCanvas = ToCanvas(e.position);
  pressedIndex = IndexAt(e.position);
  dragOffset = {};
  selectionAtPress = selection;
  if (e.button == 2) {
    if (pressedIndex >= 0 && !IsSelected(pressedIndex)) SelectIndex(pressedIndex, 0);
    return true;
  }
  if (e.button == 3) {
    panAtPress = pan;
    mode = GestureMode::kPanning;
    return true;
  }
  if (pressedIndex < 0) {
    if (!(e.modifiers & (kModCtrl | kModShift))) ClearSelection();
    selectionAtPress = selection;
    mode = GestureMode::kMarqueeArmed;
  } else {
    SelectIndex(pressedIndex, e.modifiers);
    mode = GestureMode::kItemPressed;
  }
  return true;
}

bool CanvasView::OnPointerMove(PointerEvent& e) {
  const int32_t hover = IndexAt(e.position);
  float fraction = 0;
  if (hover >= 0) {
    const Rect r = ItemRect(hover);
    fraction = r.width > 0 ? std::clamp((e.position.x - r.x) / r.width, 0.0f, 1.0f) : 0.0f;
  }
  if (hover != hoverIndex || fraction != hoverFraction) {
    hoverIndex = hover;
    hoverFraction = fraction;
    SetTooltip(hover >= 0 && itemText ? itemText(hover) : std::u16string());
    Invalidate(kDirtyPaint);
  }
  if (mode == GestureMode::kIdle) return true;
  currentPoint = e.position;
  const float dx = currentPoint.x - pressPoint.x, dy = currentPoint.y - pressPoint.y;
  if (dx * dx + dy * dy > 16) {
    if (mode == GestureMode::kItemPressed) mode = GestureMode::kDragging;
    else if (mode == GestureMode::kMarqueeArmed) mode = GestureMode::kMarquee;
  }
  if (mode == GestureMode::kDragging) {
    const Rect c = ContentRect();
    const Rect near{c.x - 12, c.y - 12, c.width + 24, c.height + 24};
    if (RectContains(near, currentPoint) || !onDragOut) {
      dragOffset = DragOffsetAt(currentPoint);
      if (e.modifiers & kModAlt) dragOffset = SnapDragOffset(dragOffset);
    } else {
      const int32_t index = pressedIndex;
      EndGesture(false);
      auto callback = onDragOut;
      callback(index);
      return true;
    }
  } else if (mode == GestureMode::kMarquee) {
    UpdateMarqueeSelection(currentPoint);
  } else if (mode == GestureMode::kPanning) {
    pan = {panAtPress.x - dx / zoom, panAtPress.y - dy / zoom};
    fitPending = false;
  }
  Invalidate(kDirtyPaint);
  return true;
}

bool CanvasView::OnPointerUp(PointerEvent&) {
  if (mode == GestureMode::kIdle) return false;
  EndGesture(true);
  return true;
}

bool CanvasView::OnPointerCaptureLost() {
  if (mode == GestureMode::kIdle) return false;
  EndGesture(false);
  return true;
}

bool CanvasView::OnPointerLeave(PointerEvent&) {
  wheelAccumulator = 0;
  if (mode != GestureMode::kIdle || hoverIndex < 0) return false;
  hoverIndex = -1;
  hoverFraction = 0;
  SetTooltip(u"");
  Invalidate(kDirtyPaint);
  return true;
}

bool CanvasView::OnPointerWheel(PointerEvent& e) {
  if (e.pinch && e.pinchScale > 0) {
    wheelAccumulator = 0;
    const Point centre = e.pinchCentre.x == 0 && e.pinchCentre.y == 0 ? e.position : e.pinchCentre;
    ZoomAt(centre, zoom * e.pinchScale);
    return true;
  }
  if (e.modifiers & kModAlt) {
    int32_t steps;
    if (e.precise) {
      wheelAccumulator += e.pixelDelta[0] / 48.0 * 120.0;
      steps = static_cast<int32_t>(std::trunc(wheelAccumulator / 120));
      wheelAccumulator -= 120.0 * steps;
    } else {
      wheelAccumulator = 0;
      steps = e.wheelDelta[0] > 0 ? 1 : e.wheelDelta[0] < 0 ? -1 : 0;
    }
    if (steps != 0) ZoomAt(e.position, zoom * std::pow(1.15f, static_cast<float>(steps)));
    return true;
  }
  wheelAccumulator = 0;
  if (e.precise) {
    const float v = e.pixelDelta[0], h = e.pixelDelta[1];
    if (v == 0 && h == 0) return false;
    if (h != 0) pan.x -= h / zoom;
    if (h == 0 && (e.modifiers & kModShift)) pan.x -= v / zoom;
    else pan.y -= v / zoom;
  } else {
    const float n = e.wheelDelta[0];
    if (n == 0) return false;
    if (e.modifiers & kModShift) pan.x -= 48 * n / zoom;
    else pan.y -= 48 * n / zoom;
  }
  fitPending = false;
  Invalidate(kDirtyPaint);
  return true;
}

bool CanvasView::OnDoubleClick(PointerEvent& e) {
  const int32_t index = IndexAt(e.position);
  if (index < 0) return false;
  Activate(index, e.modifiers);
  return true;
}

bool CanvasView::OnContextMenu(Point point) {
  if (!onContextMenu) return false;
  auto callback = onContextMenu;
  callback(IndexAt(point), point);
  return true;
}

int32_t CanvasView::ReadingOrderEnd(bool last) const {
  int32_t best = -1;
  for (int32_t i = 0; i < Count(); ++i) {
    if (best < 0) {
      best = i;
      continue;
    }
    const Rect& a = items[static_cast<size_t>(i)];
    const Rect& b = items[static_cast<size_t>(best)];
    const bool before = a.y < b.y || (a.y == b.y && a.x < b.x);
    const bool after = a.y > b.y || (a.y == b.y && a.x > b.x);
    if (last ? after : before) best = i;
  }
  return best;
}

bool CanvasView::MoveByDirection(int32_t dx, int32_t dy, bool extend) {
  if (items.empty()) return false;
  if (focusIndex < 0 || focusIndex >= Count()) {
    SelectOnly(ReadingOrderEnd(dx < 0 || dy < 0));
    return true;
  }
  const Rect& from = items[static_cast<size_t>(focusIndex)];
  const float fx = from.x + from.width / 2, fy = from.y + from.height / 2;
  int32_t best = -1;
  bool bestAligned = false;
  float bestScore = 0;
  for (int32_t i = 0; i < Count(); ++i) {
    if (i == focusIndex) continue;
    const Rect& r = items[static_cast<size_t>(i)];
    const float u = r.x + r.width / 2 - fx, t = r.y + r.height / 2 - fy;
    const bool horizontal = dx != 0;
    const float forward = horizontal ? u * static_cast<float>(dx) : t * static_cast<float>(dy);
    if (forward <= 0.5f) continue;
    const float overlap = horizontal
                              ? std::min(r.y + r.height, from.y + from.height) - std::max(r.y, from.y)
                              : std::min(r.x + r.width, from.x + from.width) - std::max(r.x, from.x);
    const bool aligned = overlap > 0;
    const float score = forward + 2 * std::fabs(horizontal ? t : u);
    if (best < 0 || (aligned && !bestAligned) || (aligned == bestAligned && score < bestScore)) {
      best = i;
      bestAligned = aligned;
      bestScore = score;
    }
  }
  if (best < 0) return true;
  if (extend && multiSelect) {
    selection[static_cast<size_t>(best)] = true;
    focusIndex = best;
    Invalidate(kDirtyPaint);
    Notify();
    ScrollIntoView(best);
  } else {
    SelectOnly(best);
  }
  return true;
}

bool CanvasView::OnKeyDown(KeyEvent& e) {
  const bool ctrl = (e.modifiers & kModCtrl) != 0, shift = (e.modifiers & kModShift) != 0;
  const bool alt = (e.modifiers & kModAlt) != 0;
  switch (e.key) {
    case kCanvasEscape:
      if (mode == GestureMode::kIdle) return false;
      EndGesture(false);
      return true;
    case kCanvasA:
      if (!ctrl) return false;
      if (multiSelect && !items.empty()) {
        std::fill(selection.begin(), selection.end(), true);
        if (focusIndex < 0) focusIndex = 0;
        anchorIndex = focusIndex;
        Invalidate(kDirtyPaint);
        Notify();
      }
      return true;
    case kCanvasDelete:
      if (onDelete) {
        auto callback = onDelete;
        callback();
      }
      return true;
    case kCanvasF2:
      if (focusIndex < 0 || focusIndex >= Count()) return false;
      if (onRename) {
        auto callback = onRename;
        callback(focusIndex);
      }
      return true;
    case kCanvasEnter:
      if (focusIndex >= 0 && focusIndex < Count()) Activate(focusIndex, e.modifiers);
      return true;
    case kCanvasHome:
    case kCanvasEnd:
      if (items.empty()) return false;
      SelectOnly(ReadingOrderEnd(e.key == kCanvasEnd));
      return true;
    case kCanvasZero:
      ZoomToFit();
      return true;
    case kCanvasAdd:
    case kCanvasPlus:
      ZoomBySteps(1, nullptr);
      return true;
    case kCanvasSubtract:
    case kCanvasMinus:
      ZoomBySteps(-1, nullptr);
      return true;
    case kCanvasLeft:
    case kCanvasRight:
    case kCanvasUp:
    case kCanvasDown: {
      const int32_t dx = e.key == kCanvasLeft ? -1 : e.key == kCanvasRight ? 1 : 0;
      const int32_t dy = e.key == kCanvasUp ? -1 : e.key == kCanvasDown ? 1 : 0;
      if (alt) {
        const std::vector<int32_t> chosen = SelectedIndices();
        if (chosen.empty()) return false;
        const float step = shift ? 32.0f : 8.0f;
        if (onItemsNudged) {
          auto callback = onItemsNudged;
          callback(chosen, {static_cast<float>(dx) * step, static_cast<float>(dy) * step});
        }
        return true;
      }
      return MoveByDirection(dx, dy, shift);
    }
    default:
      return false;
  }
}

}  // namespace crl::ui
