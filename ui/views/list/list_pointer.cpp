// The list's pointer gestures. Each is exclusive: a column resize, a header press or drag, a row
// press that may become a reorder or an outside drag, a rubber band, or a middle-button pan.

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/list/list_view.h"

namespace crl::ui {
namespace {

constexpr float kDragSlop = 6;
constexpr float kBandSlop = 4;
constexpr float kWheelRows = 3;

bool Beyond(Point a, Point b, float distance) {
  return std::hypot(a.x - b.x, a.y - b.y) > distance;
}

}  // namespace

void ListView::SaveSelectionSnapshot() {
  snapshot_ = {true, selection_, selectedCount_, currentRow_, anchorRow_};
}

void ListView::DiscardSelectionSnapshot() { snapshot_ = {}; }

bool ListView::RestoreSelectionSnapshot() {
  if (!snapshot_.valid) return false;
  std::vector<bool> bits = std::move(snapshot_.bits);
  size_t count = snapshot_.selectedCount;
  if (bits.size() != rowCount_) {
    bits.resize(rowCount_, false);
    count = static_cast<size_t>(std::count(bits.begin(), bits.end(), true));
  }
  const auto n = static_cast<int64_t>(rowCount_);
  const int32_t current = snapshot_.current < n ? snapshot_.current : -1;
  const int32_t anchor = snapshot_.anchor < n ? snapshot_.anchor : current;
  DiscardSelectionSnapshot();
  const bool changed = bits != selection_ || current != currentRow_;
  selection_ = std::move(bits);
  selectedCount_ = count;
  currentRow_ = current;
  anchorRow_ = anchor;
  if (changed) {
    Invalidate(kDirtyPaint);
    NotifySelection();
  }
  return true;
}

void ListView::BeginRubberBand(const PointerEvent& e) {
  rubberBand_.base.clear();
  if (e.modifiers & kModCtrl) {
    rubberBand_.base = SelectedRows();
  } else {
    std::fill(selection_.begin(), selection_.end(), false);
    selectedCount_ = 0;
    currentRow_ = anchorRow_ = -1;
    Invalidate(kDirtyPaint);
    NotifySelection();
  }
  rubberBand_.start = rubberBand_.current = e.position;
  rubberBand_.pending = true;
  rubberBand_.visible = false;
  deferredSingleSelect_ = -1;
  pressPending_ = false;
}

void ListView::UpdateRubberBand() {
  const Point a = rubberBand_.start, b = rubberBand_.current;
  const Rect band{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x), std::fabs(a.y - b.y)};
  std::vector<int32_t> rows = rubberBand_.base;
  const float h = RowHeight();
  if (h > 0 && rowCount_ > 0) {
    const Rect c = ContentRect();
    // Window coordinates: rows scrolled under a still pointer are swept in.
    const float y0 = c.y + HeaderHeight() - scrollOffset_;
    const auto first = static_cast<int64_t>(std::max(std::floor((band.y - y0) / h), 0.0f));
    const int64_t last = std::min(static_cast<int64_t>(std::floor((band.y + band.height - y0) / h)),
                                  static_cast<int64_t>(rowCount_) - 1);
    for (int64_t row = first; row <= last; ++row) {
      const Rect r = RowRect(static_cast<int32_t>(row));
      const bool overlaps = r.x < band.x + band.width && band.x < r.x + r.width &&
                            r.y < band.y + band.height && band.y < r.y + r.height;
      if (overlaps && std::find(rows.begin(), rows.end(), row) == rows.end()) {
        rows.push_back(static_cast<int32_t>(row));
      }
    }
  }
  selection_.assign(rowCount_, false);
  selectedCount_ = 0;
  for (const int32_t row : rows) {
    if (row < 0 || row >= static_cast<int64_t>(rowCount_) || selection_[static_cast<size_t>(row)]) {
      continue;
    }
    selection_[static_cast<size_t>(row)] = true;
    ++selectedCount_;
  }
  currentRow_ = rows.empty() ? -1 : rows.back();
  if (!IsRowSelected(currentRow_)) currentRow_ = FirstSelectedRow();
  anchorRow_ = currentRow_;
  if (currentRow_ >= 0) ScrollRowIntoView(currentRow_, 0);
  Invalidate(kDirtyPaint);
  NotifySelection();
}

bool ListView::OnPointerDown(PointerEvent& e) {
  const Rect c = ContentRect();
  const float h = RowHeight();
  const float header = HeaderHeight();
  if (e.button == 3) {
    if (c.height >= static_cast<float>(rowCount_) * h + header) return false;
    StopSmoothScroll();
    panning_ = true;
    panStartY_ = e.position.y;
    panStartOffset_ = scrollOffset_;
    pressed = true;
    return true;
  }
  if (e.button != 1) return false;
  Focus();
  const std::vector<float> widths = LayoutColumnWidths();
  if (e.position.y < c.y + header) {
    const int32_t border = ResizeHandleAt(e.position.x, widths);
    int32_t neighbour = -1;
    for (size_t j = static_cast<size_t>(std::max(border, 0)) + 1; border >= 0 && j < widths.size(); ++j) {
      if (widths[j] > 0) {
        neighbour = static_cast<int32_t>(j);
        break;
      }
    }
    if (border >= 0 && neighbour >= 0) {
      const Column& a = columns_[static_cast<size_t>(border)];
      const Column& b = columns_[static_cast<size_t>(neighbour)];
      resize_ = {border, neighbour, e.position.x, widths[static_cast<size_t>(border)],
                 widths[static_cast<size_t>(neighbour)], a.width, b.width, a.flex, b.flex};
      pressed = true;
    } else {
      headerPress_ = {ColumnAtX(e.position.x, widths), false, e.position.x, e.position};
    }
    return true;
  }
  const int32_t row = RowAtY(e.position.y);
  if (row < 0) {
    if (!IsOverScrollBar(e.position)) {
      SaveSelectionSnapshot();
      BeginRubberBand(e);
    }
    return true;
  }
  pressedRow_ = row;
  pressedColumn_ = CellColumnAt(e.position.x, widths, row);
  if (rowTree && onExpanderToggled) {
    const RowTree tree = rowTree(static_cast<size_t>(row));
    const float s = UiScale();
    const float xe = c.x + kCellInset * s + s * tree.indent;
    if (tree.expander != 0 && e.position.x >= xe - 2 * s && e.position.x <= xe + s * tree.expanderWidth) {
      auto callback = onExpanderToggled;
      callback(row);
      return true;
    }
  }
  PressRow(e, row);
  return true;
}

void ListView::PressRow(const PointerEvent& e, int32_t row) {
  SaveSelectionSnapshot();
  deferredSingleSelect_ = -1;
  if (e.modifiers & kModShift) {
    if (anchorRow_ == -1) anchorRow_ = currentRow_ >= 0 ? currentRow_ : row;
    SelectRange(anchorRow_, row, true);
  } else if (e.modifiers & kModCtrl) {
    currentRow_ = anchorRow_ = row;
    SetRowSelected(row, !IsRowSelected(row));
    // A Ctrl click never empties the selection.
    if (selectedCount_ == 0) SetRowSelected(row, true);
    ScrollRowIntoView(row, 0);
    Invalidate(kDirtyPaint);
    NotifySelection();
  } else if (IsRowSelected(row) && selectedCount_ > 1) {
    // The selection stays for a drag; the release alone narrows it to this row.
    currentRow_ = row;
    deferredSingleSelect_ = row;
  } else {
    SelectOnly(row, true, 0);
  }
  if (onRowPressed) {
    auto callback = onRowPressed;
    callback(row);
  }
  pressPending_ = true;
  pressPoint_ = e.position;
}

void ListView::ResizeColumns(float x) {
  if (resize_.neighbour < 0) return;
  const float s = UiScale();
  const float safeScale = std::max(s, 0.01f);
  Column& a = columns_[static_cast<size_t>(resize_.column)];
  Column& b = columns_[static_cast<size_t>(resize_.neighbour)];
  const float total = resize_.startWidth + resize_.neighbourStartWidth;
  float wa = std::max(resize_.startWidth + (x - resize_.startX), a.minWidth * s);
  wa = std::min(wa, std::max(total - b.minWidth * s, a.minWidth * s));
  const float wb = total - wa;
  if (!resize_.flex) {
    a.width = wa / safeScale;
    if (!resize_.neighbourFlex) b.width = wb / safeScale;
  } else if (resize_.neighbourFlex) {
    a.flex = false;
    a.width = wa / safeScale;
  } else {
    b.width = wb / safeScale;
  }
  Invalidate(kDirtyPaint);
}

bool ListView::OnPointerMove(PointerEvent& e) {
  if (rubberBand_.pending) {
    rubberBand_.current = e.position;
    if (!rubberBand_.visible && Beyond(e.position, rubberBand_.start, kBandSlop * UiScale())) {
      rubberBand_.visible = true;
      StartAnimating();
    }
    if (rubberBand_.visible) UpdateRubberBand();
    Invalidate(kDirtyPaint);
    return true;
  }
  if (panning_) {
    SetScrollOffset(panStartOffset_ - (e.position.y - panStartY_));
    return true;
  }
  if (resize_.column >= 0) {
    ResizeColumns(e.position.x);
    return true;
  }
  if (headerPress_.column >= 0) {
    if (!headerPress_.dragging &&
        std::fabs(e.position.x - headerPress_.pressPoint.x) > kDragSlop * UiScale()) {
      headerPress_.dragging = true;
    }
    if (headerPress_.dragging) {
      headerPress_.currentX = e.position.x;
      Invalidate(kDirtyPaint);
    }
    return true;
  }
  SetHoverRow(RowAtPoint(e.position));
  if (reorderSource_ >= 0) {
    const int32_t index = InsertionIndexAt(e.position.y);
    if (index != reorderInsertion_) {
      reorderInsertion_ = index;
      Invalidate(kDirtyPaint);
    }
    return true;
  }
  if (!pressPending_) return false;
  const bool dragged = Beyond(e.position, pressPoint_, kDragSlop * UiScale());
  if (currentRow_ >= 0 && dragged && onRowsMoved) {
    reorderSource_ = currentRow_;
    reorderInsertion_ = InsertionIndexAt(e.position.y);
    pressPending_ = false;
    deferredSingleSelect_ = -1;
    Invalidate(kDirtyPaint);
    return true;
  }
  if (currentRow_ >= 0 && dragged && onDragStart) {
    pressPending_ = false;
    deferredSingleSelect_ = -1;
    DiscardSelectionSnapshot();
    auto callback = onDragStart;
    callback(currentRow_, e.position);
  }
  return pressPending_;
}

int32_t ListView::HeaderDropIndex(float x, const std::vector<float>& widths) const {
  const int32_t under = ColumnAtX(x, widths);
  if (under >= 0) return under;
  int32_t first = -1, last = -1;
  for (size_t j = 0; j < widths.size(); ++j) {
    if (!(widths[j] > 0)) continue;
    if (first < 0) first = static_cast<int32_t>(j);
    last = static_cast<int32_t>(j);
  }
  return x < ColumnsLeft() ? first : last;
}

bool ListView::OnPointerUp(PointerEvent& e) {
  if (e.button == 3 && panning_) {
    panning_ = false;
    pressed = false;
    DiscardSelectionSnapshot();
    return true;
  }
  DiscardSelectionSnapshot();
  if (reorderSource_ >= 0) {
    const int32_t from = reorderSource_, to = reorderInsertion_;
    reorderSource_ = reorderInsertion_ = -1;
    pressPending_ = false;
    pressed = false;
    Invalidate(kDirtyPaint);
    // Dropping a row on its own place or just below it moves nothing.
    if (to >= 0 && to != from && to != from + 1 && onRowsMoved) {
      auto callback = onRowsMoved;
      callback(from, from < to ? to - 1 : to);
    }
    return true;
  }
  if (e.button != 1) return false;
  if (rubberBand_.pending) {
    rubberBand_ = {};
    StopAnimating();
    Invalidate(kDirtyPaint);
    return true;
  }
  const bool wasPending = std::exchange(pressPending_, false);
  if (deferredSingleSelect_ >= 0) SelectOnly(std::exchange(deferredSingleSelect_, -1), true, 0);
  if (resize_.column >= 0) {
    EndColumnResize(true);
    return true;
  }
  if (headerPress_.column >= 0) {
    const HeaderPress press = std::exchange(headerPress_, {});
    const std::vector<float> widths = LayoutColumnWidths();
    if (press.dragging) {
      const int32_t target = HeaderDropIndex(e.position.x, widths);
      if (target >= 0 && target != press.column) {
        Column moved = columns_[static_cast<size_t>(press.column)];
        columns_.erase(columns_.begin() + press.column);
        columns_.insert(columns_.begin() + target, std::move(moved));
        Invalidate(kDirtyAll);
        if (onColumnsChanged) {
          auto callback = onColumnsChanged;
          callback();
        }
      }
    } else if (onHeaderClicked) {
      const Column column = columns_[static_cast<size_t>(press.column)];
      auto callback = onHeaderClicked;
      callback(column);
    }
    Invalidate(kDirtyPaint);
    return true;
  }
  const int32_t row = std::exchange(pressedRow_, -1), column = std::exchange(pressedColumn_, -1);
  if (wasPending && row >= 0 && column >= 0 && RowAtY(e.position.y) == row &&
      CellColumnAt(e.position.x, LayoutColumnWidths(), row) == column && onCellClicked) {
    const Column clicked = columns_[static_cast<size_t>(column)];
    auto callback = onCellClicked;
    callback(row, clicked);
  }
  return false;
}

void ListView::EndColumnResize(bool commit) {
  if (!commit && resize_.column >= 0 && resize_.neighbour >= 0) {
    Column& a = columns_[static_cast<size_t>(resize_.column)];
    Column& b = columns_[static_cast<size_t>(resize_.neighbour)];
    a.width = resize_.storedWidth;
    a.flex = resize_.flex;
    b.width = resize_.neighbourStoredWidth;
    b.flex = resize_.neighbourFlex;
  }
  resize_ = {};
  pressed = false;
  Invalidate(kDirtyPaint);
  if (commit && onColumnsChanged) {
    auto callback = onColumnsChanged;
    callback();
  }
}

bool ListView::OnPointerCaptureLost() {
  bool cancelled = false;
  if (panning_) {
    panning_ = false;
    pressed = false;
    SetScrollOffset(panStartOffset_);
    cancelled = true;
  }
  if (reorderSource_ >= 0) {
    reorderSource_ = reorderInsertion_ = -1;
    pressed = false;
    Invalidate(kDirtyPaint);
    cancelled = true;
  }
  if (resize_.column >= 0) {
    EndColumnResize(false);
    cancelled = true;
  }
  if (headerPress_.column >= 0) {
    headerPress_ = {};
    Invalidate(kDirtyPaint);
    cancelled = true;
  }
  if (rubberBand_.pending) {
    RestoreSelectionSnapshot();
    rubberBand_ = {};
    StopAnimating();
    Invalidate(kDirtyPaint);
    cancelled = true;
  }
  // A row press still held: the selection it changed goes back.
  if (RestoreSelectionSnapshot()) cancelled = true;
  pressedRow_ = pressedColumn_ = -1;
  if (pressPending_) {
    pressPending_ = false;
    deferredSingleSelect_ = -1;
    Invalidate(kDirtyPaint);
    cancelled = true;
  }
  return cancelled;
}

bool ListView::OnPointerLeave(PointerEvent&) {
  SetHoverRow(-1);
  return false;
}

bool ListView::OnPointerWheel(PointerEvent& e) {
  const float h = RowHeight();
  const float maximum =
      std::max(static_cast<float>(rowCount_) * h + HeaderHeight() - ContentRect().height, 0.0f);
  if (e.precise) {
    const float target = std::clamp(scrollOffset_ - e.pixelDelta[0], 0.0f, maximum);
    smoothScroll_.Snap(target);
    if (target == scrollOffset_) return true;
    scrollOffset_ = target;
    ClampScrollOffset();
  } else {
    if (!smoothScroll_.running) smoothScroll_.Snap(scrollOffset_);
    const float base = smoothScroll_.running ? smoothScroll_.target : scrollOffset_;
    const float target = std::clamp(base - e.wheelDelta[0] * h * kWheelRows, 0.0f, maximum);
    if (target == scrollOffset_ && !smoothScroll_.running) return true;
    smoothScroll_.SetDuration(CurrentStyle().motionFast);
    smoothScroll_.SetTarget(target);
    if (smoothScroll_.running) {
      StartAnimating();
    } else {
      // Motion is off: the value jumped.
      scrollOffset_ = smoothScroll_.current;
      ClampScrollOffset();
    }
  }
  Invalidate(kDirtyPaint);
  return true;
}

}  // namespace crl::ui
