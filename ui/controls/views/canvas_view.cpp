#include "ui/controls/views/canvas_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/controls/basic/control_style.h"
#include "ui/controls/views/decimal_number.h"
#include "ui/controls/views/item_selection.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

constexpr size_t kSpatialIndexMinimum = 64;
constexpr int32_t kMaxCells = 512;

bool FiniteRect(const Rect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
         std::isfinite(r.height) && std::isfinite(r.x + r.width) && std::isfinite(r.y + r.height);
}

bool Overlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The cell of a coordinate, clamped into 0..count-1 while still a float so that the conversion
// to an integer is always defined.
int32_t CellOf(float offset, float size, int32_t count) {
  const float cell = std::floor(offset / size);
  return static_cast<int32_t>(std::clamp(cell, 0.0f, static_cast<float>(count - 1)));
}

}  // namespace

CanvasView::CanvasView() {
  focusable = true;
  clipChildren = true;
}

// --- Items and mapping ---------------------------------------------------------------------------

bool CanvasView::SetItems(std::vector<Rect> list) {
  if (!std::all_of(list.begin(), list.end(), FiniteRect)) return false;
  if (items.empty() && !list.empty()) fitPending = true;
  items = std::move(list);
  selection.assign(items.size(), false);
  focusIndex = anchorIndex = hoverIndex = -1;
  hoverFraction = 0;
  RebuildSpatialIndex();
  Invalidate(kDirtyAll);
  return true;
}

Rect CanvasView::ItemsBounds() const {
  if (items.empty()) return {};
  float left = items[0].x, top = items[0].y;
  float right = items[0].x + items[0].width, bottom = items[0].y + items[0].height;
  for (const Rect& r : items) {
    left = std::min(left, r.x);
    top = std::min(top, r.y);
    right = std::max(right, r.x + r.width);
    bottom = std::max(bottom, r.y + r.height);
  }
  return {left, top, right - left, bottom - top};
}

void CanvasView::RebuildSpatialIndex() {
  cells.clear();
  indexBounds = {};
  cellSize = 0;
  cellColumns = cellRows = 0;
  if (items.size() < kSpatialIndexMinimum) return;
  const Rect b = ItemsBounds();
  // Finite items can still span more than a float holds.
  if (!(b.width > 0) || !(b.height > 0) || !std::isfinite(b.width) || !std::isfinite(b.height)) {
    return;
  }
  const float estimate =
      std::max(1.0f, std::max(b.width, b.height) /
                         std::max(1.0f, std::sqrt(static_cast<float>(items.size()) * 0.25f)));
  const auto cellsAlong = [estimate](float length) {
    return static_cast<int32_t>(
        std::clamp(std::ceil(length / estimate), 1.0f, static_cast<float>(kMaxCells)));
  };
  const int32_t columns = cellsAlong(b.width), rows = cellsAlong(b.height);
  const float size =
      std::max(b.height / static_cast<float>(rows), b.width / static_cast<float>(columns));
  if (!(size > 0)) return;
  indexBounds = b;
  cellSize = size;
  cellColumns = columns;
  cellRows = rows;
  cells.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), {});
  for (int32_t i = 0; i < Count(); ++i) {
    const Rect& r = items[static_cast<size_t>(i)];
    const int32_t c0 = CellOf(r.x - b.x, size, columns),
                  c1 = CellOf(r.x + r.width - b.x, size, columns);
    const int32_t r0 = CellOf(r.y - b.y, size, rows), r1 = CellOf(r.y + r.height - b.y, size, rows);
    for (int32_t row = r0; row <= r1; ++row) {
      for (int32_t column = c0; column <= c1; ++column) {
        cells[static_cast<size_t>(row) * static_cast<size_t>(columns) + static_cast<size_t>(column)]
            .push_back(i);
      }
    }
  }
}

Rect CanvasView::ItemRect(int32_t index) const {
  if (index < 0 || index >= Count()) return {};
  Rect r = items[static_cast<size_t>(index)];
  if (mode == GestureMode::kDragging && IsSelected(index)) {
    r.x += dragOffset.x;
    r.y += dragOffset.y;
  }
  const Rect c = ContentRect();
  return {(r.x - pan.x) * zoom + c.x, (r.y - pan.y) * zoom + c.y, r.width * zoom, r.height * zoom};
}

Point CanvasView::ToCanvas(Point screen) const {
  const Rect c = ContentRect();
  return {(screen.x - c.x) / zoom + pan.x, (screen.y - c.y) / zoom + pan.y};
}

int32_t CanvasView::IndexAt(Point p) const {
  if (!RectContains(ContentRect(), p)) return -1;
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (RectContains(ItemRect(i), p)) return i;
  }
  return -1;
}

std::vector<int32_t> CanvasView::PaintList() const {
  std::vector<int32_t> list;
  if (!cells.empty() && mode != GestureMode::kDragging) {
    const Rect c = ContentRect();
    const Point topLeft = ToCanvas({c.x, c.y});
    const Rect visible{topLeft.x, topLeft.y, c.width / zoom, c.height / zoom};
    const Rect common = IntersectRects(visible, indexBounds);
    if (!(common.width > 0) || !(common.height > 0)) return list;
    const Rect& b = indexBounds;
    const int32_t c0 = CellOf(common.x - b.x, cellSize, cellColumns);
    const int32_t c1 = CellOf(common.x + common.width - b.x, cellSize, cellColumns);
    const int32_t r0 = CellOf(common.y - b.y, cellSize, cellRows);
    const int32_t r1 = CellOf(common.y + common.height - b.y, cellSize, cellRows);
    for (int32_t row = r0; row <= r1; ++row) {
      for (int32_t column = c0; column <= c1; ++column) {
        const auto& cell = cells[static_cast<size_t>(row) * static_cast<size_t>(cellColumns) +
                                 static_cast<size_t>(column)];
        list.insert(list.end(), cell.begin(), cell.end());
      }
    }
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
  }
  list.resize(items.size());
  for (int32_t i = 0; i < Count(); ++i)
    list[static_cast<size_t>(i)] = i;
  return list;
}

// --- Pan and zoom --------------------------------------------------------------------------------

void CanvasView::NotifyZoom() {
  if (!onZoomChanged) return;
  auto callback = onZoomChanged;
  callback(zoom);
}

void CanvasView::SetPan(Point value) {
  if (value.x == pan.x && value.y == pan.y) return;
  pan = value;
  fitPending = false;
  Invalidate(kDirtyPaint);
}

void CanvasView::ZoomAt(Point anchor, float value) {
  if (!std::isfinite(value)) return;
  const float next = std::clamp(value, 0.25f, 4.0f);
  if (std::fabs(next - zoom) < 0.0001f) return;
  const Rect c = ContentRect();
  const Point local{anchor.x - c.x, anchor.y - c.y};
  pan = {pan.x + local.x / zoom - local.x / next, pan.y + local.y / zoom - local.y / next};
  zoom = next;
  fitPending = false;
  Invalidate(kDirtyPaint);
  NotifyZoom();
}

void CanvasView::ZoomBySteps(int32_t steps, const Point* anchor) {
  if (steps == 0) return;
  const Rect c = ContentRect();
  const Point centre{c.x + c.width / 2, c.y + c.height / 2};
  ZoomAt(anchor ? *anchor : centre, zoom * std::pow(1.15f, static_cast<float>(steps)));
}

void CanvasView::SetZoom(float value) {
  const Rect c = ContentRect();
  ZoomAt({c.x + c.width / 2, c.y + c.height / 2}, value);
}

void CanvasView::ZoomToFit() {
  const Rect c = ContentRect();
  if (c.width <= 1 || c.height <= 1) {
    fitPending = true;
    return;
  }
  const float before = zoom;
  const Rect box = ItemsBounds();
  if (!items.empty() && box.width > 0 && box.height > 0) {
    zoom = std::clamp(std::min(std::max(1.0f, c.width - 44) / box.width,
                               std::max(1.0f, c.height - 44) / box.height),
                      0.25f, 1.25f);
    pan = {box.x - 22 / zoom, box.y - 22 / zoom};
  } else {
    zoom = 1;
    pan = {-16, -16};
  }
  fitPending = false;
  Invalidate(kDirtyPaint);
  if (std::fabs(zoom - before) >= 0.0001f) NotifyZoom();
}

void CanvasView::ScrollIntoView(int32_t index) {
  if (index < 0 || index >= Count()) return;
  const Rect r = ItemRect(index);
  const Rect c = ContentRect();
  constexpr float kMargin = 12;
  if (r.x < c.x + kMargin)
    pan.x -= (c.x + kMargin - r.x) / zoom;
  else if (r.x + r.width > c.x + c.width - kMargin)
    pan.x += (r.x + r.width - (c.x + c.width - kMargin)) / zoom;
  if (r.y < c.y + kMargin)
    pan.y -= (c.y + kMargin - r.y) / zoom;
  else if (r.y + r.height > c.y + c.height - kMargin)
    pan.y += (r.y + r.height - (c.y + c.height - kMargin)) / zoom;
  Invalidate(kDirtyPaint);
}

void CanvasView::SetEmptyText(std::u16string text) {
  emptyText = std::move(text);
  Invalidate(kDirtyPaint);
}

// --- Selection -----------------------------------------------------------------------------------

bool CanvasView::IsSelected(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < selection.size() &&
         selection[static_cast<size_t>(index)];
}

void CanvasView::Notify() {
  if (!onSelectionChanged) return;
  const auto self = weak_from_this().lock();
  auto callback = onSelectionChanged;
  callback(focusIndex);
}

void CanvasView::ClearSelection() {
  std::fill(selection.begin(), selection.end(), false);
  focusIndex = anchorIndex = -1;
  Invalidate(kDirtyPaint);
  Notify();
}

void CanvasView::SelectIndex(int32_t index, KeyMod mods) {
  const bool ctrl = (mods & kModCtrl) != 0, shift = (mods & kModShift) != 0;
  if (index < 0) {
    if (!ctrl && !shift) ClearSelection();
    return;
  }
  if (index >= Count()) return;
  const auto i = static_cast<size_t>(index);
  if (multiSelect && ctrl) {
    selection[i] = !selection[i];
  } else if (multiSelect && shift) {
    selection[i] = true;
  } else if (!selection[i]) {
    std::fill(selection.begin(), selection.end(), false);
    selection[i] = true;
  }
  focusIndex = anchorIndex = index;
  Invalidate(kDirtyPaint);
  Notify();
}

void CanvasView::SelectOnly(int32_t index) {
  std::fill(selection.begin(), selection.end(), false);
  selection[static_cast<size_t>(index)] = true;
  focusIndex = anchorIndex = index;
  Invalidate(kDirtyPaint);
  Notify();
  ScrollIntoView(index);
}

void CanvasView::Activate(int32_t index, KeyMod mods) {
  ReportItemActivation(*this, onActivateWithModifiers, onActivate, index, mods);
}

void CanvasView::ActivateIndex(int32_t index) {
  if (index < 0 || index >= Count()) return;
  SelectIndex(index, 0);
  ScrollIntoView(index);
  Activate(index, 0);
}

void CanvasView::SetItemSelected(int32_t index, bool add, bool remove) {
  if (index < 0 || index >= Count()) return;
  if (remove) {
    selection[static_cast<size_t>(index)] = false;
    if (focusIndex == index) focusIndex = -1;
    Invalidate(kDirtyPaint);
    Notify();
    return;
  }
  SelectIndex(index, add && multiSelect ? kModCtrl : 0);
  ScrollIntoView(index);
}

void CanvasView::SetSelectedIndex(int32_t index, bool notify) {
  SelectOnlyItem(selection, focusIndex, anchorIndex, index, Count());
  Invalidate(kDirtyPaint);
  if (notify) Notify();
}

void CanvasView::SetSelection(const std::vector<int32_t>& indices, int32_t primary, bool notify) {
  SelectItems(selection, focusIndex, anchorIndex, indices, primary, Count());
  Invalidate(kDirtyPaint);
  if (notify) Notify();
}

std::vector<int32_t> CanvasView::SelectedIndices() const {
  return SelectedItems(selection);
}

// --- Accessibility -------------------------------------------------------------------------------

std::u16string CanvasView::AccessibleItemName(uint64_t index) const {
  if (index >= items.size()) return {};
  const auto i = static_cast<int32_t>(index);
  if (label) {
    std::u16string text = label(i);
    if (!text.empty()) return text;
  }
  if (itemText) {
    std::u16string text = itemText(i);
    if (!text.empty()) return text;
  }
  return u"Canvas item " + DecimalNumber(i + 1);
}

bool CanvasView::IsAccessibleItemNameLiteral(uint64_t index) const {
  return label && index < items.size() && !label(static_cast<int32_t>(index)).empty();
}

Rect CanvasView::AccessibleItemRect(uint64_t index) const {
  return index < items.size() ? ItemRect(static_cast<int32_t>(index)) : Rect{};
}

bool CanvasView::IsAccessibleItemSelected(uint64_t index) const {
  return index < items.size() && IsSelected(static_cast<int32_t>(index));
}

void CanvasView::InvokeAccessibleItem(uint64_t index) {
  if (index < items.size()) ActivateIndex(static_cast<int32_t>(index));
}

Point CanvasView::ClickablePoint() const {
  if (focusIndex >= 0 && focusIndex < Count()) {
    const Rect part = IntersectRects(ItemRect(focusIndex), bounds);
    if (part.width > 0 && part.height > 0)
      return {part.x + part.width / 2, part.y + part.height / 2};
  }
  return Element::ClickablePoint();
}

// --- Layout and painting -------------------------------------------------------------------------

Size CanvasView::OnMeasure(const SizeConstraints& c) {
  return {std::min(360.0f, c.maxWidth), std::min(240.0f, c.maxHeight)};
}

void CanvasView::OnArrange(const Rect& content) {
  ArrangeChildren(content);
  if (fitPending) ZoomToFit();
}

void CanvasView::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  const Rect c = ContentRect();
  renderer.FillRect(c, s.chromeSurface);
  renderer.PushClip(c);
  float spacing = 32;
  while (zoom * spacing < 16)
    spacing *= 2;
  Color line = s.separator;
  line.a = 0.42f;
  // Counted lines, not a float walk: far from the origin adding the spacing may not move x.
  const auto lines = [&](float origin, float extent, auto draw) {
    const double first = std::floor(static_cast<double>(origin) / spacing) * spacing;
    const auto count =
        static_cast<int64_t>(std::floor((origin + extent / zoom - first) / spacing)) + 1;
    for (int64_t k = 0; k < std::min<int64_t>(count, 4096); ++k) {
      draw(static_cast<float>((first + static_cast<double>(k) * spacing - origin) * zoom));
    }
  };
  lines(pan.x, c.width, [&](float offset) {
    renderer.DrawLine({c.x + offset, c.y}, {c.x + offset, c.y + c.height}, line, 1);
  });
  lines(pan.y, c.height, [&](float offset) {
    renderer.DrawLine({c.x, c.y + offset}, {c.x + c.width, c.y + offset}, line, 1);
  });
  if (items.empty()) {
    if (!emptyText.empty()) {
      renderer.DrawText(emptyText, c, s.textMuted, s.fontSize, false, kAlignCentre, kAlignMiddle,
                        true, kTextInterface, false, false);
    }
  } else {
    for (const int32_t i : PaintList()) {
      const Rect r = ItemRect(i);
      if (!Overlaps(r, c)) continue;
      const bool selected = IsSelected(i), hover = i == hoverIndex;
      const Rect grown{r.x - 3, r.y - 3, r.width + 6, r.height + 6};
      if (hover && !selected) renderer.FillRoundedRect(grown, s.radiusSmall, s.hoverFill);
      if (selected) {
        ChromeParams part;
        part.bounds = grown;
        part.state = kChromeSelected;
        part.fill = s.selectionFill;
        part.borderColor = Color{0, 0, 0, 0};
        part.cornerRadius = s.radiusSmall;
        painter.Paint(renderer, kChromeSelection, part);
      }
      if (itemPainter) itemPainter(renderer, i, r, selected, hover);
      if (selected) renderer.DrawRoundedRect(grown, s.radiusSmall, s.accent, 1.5f);
    }
  }
  if (mode == GestureMode::kMarquee) {
    const Rect m = RectFromPoints(pressPoint, currentPoint);
    renderer.FillRect(m, {s.accent.r, s.accent.g, s.accent.b, 0.12f});
    renderer.DrawRect(m, s.textOverMedia, 1);
  }
  renderer.PopClip();
  if (ShowsFocusCue()) {
    PaintFocusBorder(
        renderer, {bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1, bounds.height - 1}, 0, 0.5f);
  }
}

}  // namespace crl::ui
