#include <algorithm>
#include <cmath>

#include "ui/controls/views/grid_view.h"
#include "ui/core/drag_session.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int32_t kGridEnter = 13, kGridEscape = 27, kGridPageUp = 33, kGridPageDown = 34,
                  kGridEnd = 35, kGridHome = 36, kGridLeft = 37, kGridUp = 38, kGridRight = 39,
                  kGridDown = 40, kGridA = 65;

float Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

void GridView::SaveGesture(Point p) {
  pressPoint = p;
  pressedIndex = IndexAt(p);
  pressRecorded = true;
  savedValid = true;
  savedSelection = selection;
  savedFocus = focusIndex;
  savedAnchor = anchorIndex;
  dragStarted = false;
}

void GridView::EndPress() {
  pressRecorded = false;
  savedValid = false;
  savedSelection.clear();
  savedFocus = savedAnchor = -1;
}

bool GridView::OnPointerDown(PointerEvent& e) {
  if (e.button != 1 && e.button != 2) return false;
  Focus();
  SaveGesture(e.position);
  if (e.button == 2) {
    if (pressedIndex >= 0 && !IsSelected(pressedIndex)) SelectIndex(pressedIndex, 0);
    deferSingleSelect = false;
    return true;
  }
  if (pressedIndex < 0) {
    BeginMarquee(e.position, e.modifiers);
    return true;
  }
  if ((e.modifiers & (kModCtrl | kModShift)) || !IsSelected(pressedIndex)) {
    SelectIndex(pressedIndex, e.modifiers);
    deferSingleSelect = false;
  } else {
    focusIndex = pressedIndex;
    deferSingleSelect = true;
    Invalidate(kDirtyPaint);
  }
  return true;
}

void GridView::BeginMarquee(Point p, KeyMod mods) {
  if (mods & kModCtrl) {
    marqueeBase = SelectedIndices();
  } else {
    marqueeBase.clear();
    ClearSelection();
  }
  marqueeStart = marqueeCurrent = p;
  marqueeActive = true;
  marqueeMoved = false;
  pressedIndex = -1;
  deferSingleSelect = false;
}

void GridView::UpdateMarquee() {
  std::vector<int32_t> listed = marqueeBase;
  const Layout l = ComputeLayout();
  const float pitchX = l.tileWidth + l.gap, pitchY = l.tileHeight + l.gap;
  if (l.columns >= 1 && l.tileWidth > 0 && l.tileHeight > 0 && itemCount > 0) {
    const Rect r = RectFromPoints(marqueeStart, marqueeCurrent);
    const auto cell = [](float v, float pitch) { return static_cast<int64_t>(std::floor(v / pitch)); };
    const int64_t firstRow = std::max<int64_t>(0, cell(r.y - l.viewport.y + scrollOffset, pitchY));
    const int64_t lastRow = cell(r.y + r.height - l.viewport.y + scrollOffset, pitchY);
    const int64_t firstColumn = std::max<int64_t>(0, cell(r.x - l.viewport.x, pitchX));
    const int64_t lastColumn = std::min<int64_t>(l.columns - 1, cell(r.x + r.width - l.viewport.x, pitchX));
    for (int64_t row = firstRow; row <= lastRow; ++row) {
      for (int64_t column = firstColumn; column <= lastColumn; ++column) {
        const int64_t index = row * l.columns + column;
        if (index >= Count()) break;
        const Rect tile = ItemRect(static_cast<int32_t>(index));
        const bool overlaps = tile.x < r.x + r.width && r.x < tile.x + tile.width &&
                              tile.y < r.y + r.height && r.y < tile.y + tile.height;
        if (overlaps && std::find(listed.begin(), listed.end(), index) == listed.end()) {
          listed.push_back(static_cast<int32_t>(index));
        }
      }
    }
  }
  std::fill(selection.begin(), selection.end(), false);
  for (const int32_t i : listed) {
    if (i >= 0 && i < Count()) selection[static_cast<size_t>(i)] = true;
  }
  const auto valid = [this](int32_t i) { return i >= 0 && i < Count(); };
  focusIndex = !listed.empty() && valid(listed.back())    ? listed.back()
               : !listed.empty() && valid(listed.front()) ? listed.front()
                                                          : -1;
  anchorIndex = focusIndex;
  Invalidate(kDirtyPaint);
  Notify();
}

void GridView::EndMarquee() {
  marqueeActive = marqueeMoved = false;
  pressedIndex = -1;
  marqueeBase.clear();
  EndPress();
  Invalidate(kDirtyPaint);
}

bool GridView::OnPointerMove(PointerEvent& e) {
  if (marqueeActive) {
    marqueeCurrent = e.position;
    if (!marqueeMoved && Distance(marqueeCurrent, marqueeStart) > 4 * UiScale()) {
      marqueeMoved = true;
      StartAnimating();
    }
    if (marqueeMoved) UpdateMarquee();
    return true;
  }
  const int32_t hover = IndexAt(e.position);
  if (hover != hoverIndex) {
    hoverIndex = hover;
    SetTooltip(hover >= 0 && itemText ? itemText(hover) : std::u16string());
    Invalidate(kDirtyPaint);
  }
  if (!dragStarted && pressRecorded && pressedIndex >= 0 && onDragStart &&
      Distance(e.position, pressPoint) > 4 * UiScale()) {
    dragStarted = true;
    deferSingleSelect = false;
    const int32_t index = pressedIndex;
    EndPress();
    auto callback = onDragStart;
    callback(index);
    return true;
  }
  return pressRecorded;
}

bool GridView::OnPointerUp(PointerEvent& e) {
  if (marqueeActive) {
    EndMarquee();
    return true;
  }
  if (!pressRecorded) return false;
  const int32_t pressed = pressedIndex;
  if (deferSingleSelect && pressed >= 0 && pressed < Count()) {
    std::fill(selection.begin(), selection.end(), false);
    selection[static_cast<size_t>(pressed)] = true;
    focusIndex = anchorIndex = pressed;
    Invalidate(kDirtyPaint);
    Notify();
  }
  deferSingleSelect = false;
  EndPress();
  if (activateOnSingleClick && e.button == 1 && !dragStarted && pressed >= 0 &&
      IndexAt(e.position) == pressed) {
    Activate(pressed, e.modifiers);
  }
  return true;
}

bool GridView::OnPointerCaptureLost() {
  if (marqueeActive) {
    RestoreGestureSelection();
    EndMarquee();
    return true;
  }
  if (!pressRecorded) return false;
  RestoreGestureSelection();
  deferSingleSelect = false;
  EndPress();
  return true;
}

bool GridView::OnPointerLeave(PointerEvent&) {
  if (hoverIndex != -1) {
    hoverIndex = -1;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool GridView::Advance(double seconds) {
  if (scrollMotion.running) {
    scrollMotion.Advance(seconds);
    scrollOffset = scrollMotion.current;
    ClampOffset();
    SyncScrollBar();
    Invalidate(kDirtyPaint);
    if (scrollMotion.running) return true;
  }
  if (!(marqueeActive && marqueeMoved)) return false;
  const Point step = AutoScrollDelta(ComputeLayout().viewport, marqueeCurrent, seconds, 2);
  if (step.y == 0) return true;
  const float before = scrollOffset;
  scrollOffset += step.y;
  ClampOffset();
  scrollMotion.Snap(scrollOffset);
  SyncScrollBar();
  if (scrollOffset != before) UpdateMarquee();
  return true;
}

bool GridView::OnPointerWheel(PointerEvent& e) {
  const Layout l = ComputeLayout();
  const float most = std::max(0.0f, l.contentHeight - l.viewport.height);
  if (e.precise) {
    const float delta = e.pixelDelta[0];
    if (delta == 0) return false;
    const float next = std::clamp(scrollOffset - delta, 0.0f, most);
    if (next == scrollOffset) {
      scrollMotion.Snap(next);
      return most > 0;
    }
    scrollOffset = next;
    scrollMotion.Snap(next);
  } else {
    const float notches = e.wheelDelta[0];
    const float base = scrollMotion.running ? scrollMotion.target : scrollOffset;
    const float target = std::clamp(base - notches * (l.tileHeight + l.gap), 0.0f, most);
    if (target == scrollOffset && !scrollMotion.running) return most > 0;
    scrollMotion.current = scrollOffset;
    scrollMotion.SetDuration(CurrentStyle().motionFast);
    scrollMotion.SetTarget(target);
    if (scrollMotion.running) {
      StartAnimating();
      SyncScrollBar();
      Invalidate(kDirtyPaint);
      return true;
    }
    scrollOffset = target;
  }
  ClampOffset();
  SyncScrollBar();
  Invalidate(kDirtyPaint);
  return true;
}

bool GridView::OnDoubleClick(PointerEvent& e) {
  const int32_t index = IndexAt(e.position);
  if (index < 0) return false;
  Activate(index, e.modifiers);
  return true;
}

bool GridView::OnKeyDown(KeyEvent& e) {
  const int32_t count = Count();
  const Layout l = ComputeLayout();
  const int32_t c = l.columns;
  const int32_t f = std::max(focusIndex, 0);
  const auto pageRows = [&] {
    const float pitch = l.tileHeight + l.gap;
    return std::max(1, pitch > 0 ? static_cast<int32_t>(l.viewport.height / pitch) : 1);
  };
  int32_t target;
  switch (e.key) {
    case kGridLeft: target = f - 1; break;
    case kGridRight: target = f + 1; break;
    case kGridUp: target = f - c; break;
    case kGridDown: target = f + c; break;
    case kGridHome: target = 0; break;
    case kGridEnd: target = count - 1; break;
    case kGridPageUp: target = f - c * pageRows(); break;
    case kGridPageDown: target = f + c * pageRows(); break;
    case kGridEnter:
      if (focusIndex >= 0 && focusIndex < count) Activate(focusIndex, e.modifiers);
      return true;
    case kGridEscape: return OnPointerCaptureLost();
    case kGridA:
      if (!(e.modifiers & kModCtrl)) return false;
      if (multiSelect && count > 0) {
        std::fill(selection.begin(), selection.end(), true);
        if (focusIndex < 0) focusIndex = 0;
        Invalidate(kDirtyPaint);
        Notify();
      }
      return true;
    default: return false;
  }
  if (count == 0) return true;
  target = std::clamp(target, 0, count - 1);
  SelectIndex(target, e.modifiers & kModShift);
  ScrollToItem(target);
  return true;
}

bool GridView::OnChar(KeyEvent& e) {
  if (!IsEnabledInTree() || !typeAheadEnabled || itemCount == 0 || !label) return false;
  const auto c = static_cast<char16_t>(e.character);
  if (c < 32 || c == 127 || (c == u' ' && typeAhead.typed.empty())) return false;
  const int32_t found = TypeAheadSearch(typeAhead, c, focusIndex, Count(), label);
  if (found < 0) return true;
  std::fill(selection.begin(), selection.end(), false);
  selection[static_cast<size_t>(found)] = true;
  focusIndex = anchorIndex = found;
  Invalidate(kDirtyPaint);
  Notify();
  ScrollToItem(found);
  return true;
}

void GridView::OnBlur() { TypeAheadReset(typeAhead); }

bool GridView::OnContextMenu(Point point) {
  if (!onContextMenu) return false;
  auto callback = onContextMenu;
  callback(IndexAt(point), point);
  return true;
}

}  // namespace crl::ui
