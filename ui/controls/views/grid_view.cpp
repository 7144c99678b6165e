#include "ui/controls/views/grid_view.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/controls/basic/control_style.h"
#include "ui/controls/views/decimal_number.h"
#include "ui/controls/views/item_selection.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {

GridView::GridView() {
  focusable = true;
  clipChildren = true;
  scrollBar = std::make_shared<ScrollBar>(0);
  scrollBar->onValueChanged = [this](float v) {
    scrollMotion.Snap(v);
    scrollOffset = v;
    Invalidate(kDirtyPaint);
  };
  AddChild(scrollBar);
}

// --- Layout --------------------------------------------------------------------------------------

GridView::Layout GridView::ComputeLayout() const {
  const float s = UiScale();
  const Rect r = ContentRect();
  Layout l;
  l.tileHeight = cellHeight * s;
  l.gap = gap * s;
  const auto fit = [&](float width) {
    l.tileWidth = cellWidth * s;
    l.columns = 1;
    if (l.gap + l.tileWidth > 0) {
      l.columns =
          std::max(1, static_cast<int32_t>(std::floor((width + l.gap) / (l.tileWidth + l.gap))));
    }
    if (stretchCells) {
      l.tileWidth = std::max(1.0f, (width - static_cast<float>(l.columns - 1) * l.gap) /
                                       static_cast<float>(l.columns));
    }
    const auto rows = static_cast<float>((itemCount + static_cast<uint64_t>(l.columns) - 1) /
                                         static_cast<uint64_t>(l.columns));
    l.contentHeight = itemCount > 0 ? rows * (l.tileHeight + l.gap) - l.gap : 0;
  };
  fit(r.width);
  l.viewport = r;
  if (l.contentHeight > r.height + 0.5f) {
    l.scrollBar = true;
    const float width = std::max(0.0f, r.width - ScrollBarThickness());
    fit(width);
    l.viewport.width = width;
  }
  return l;
}

Rect GridView::ItemRect(int32_t index) const {
  if (index < 0 || index >= Count()) return {};
  const Layout l = ComputeLayout();
  const int32_t column = index % l.columns, row = index / l.columns;
  return {static_cast<float>(column) * (l.tileWidth + l.gap) + l.viewport.x,
          static_cast<float>(row) * (l.tileHeight + l.gap) + l.viewport.y - scrollOffset,
          l.tileWidth, l.tileHeight};
}

int32_t GridView::IndexAt(Point p) const {
  const Layout l = ComputeLayout();
  if (!RectContains(l.viewport, p)) return -1;
  const float dx = p.x - l.viewport.x, dy = p.y - l.viewport.y + scrollOffset;
  const float pitchX = l.tileWidth + l.gap, pitchY = l.tileHeight + l.gap;
  if (!(pitchX > 0) || !(pitchY > 0)) return -1;
  const auto column = static_cast<int64_t>(dx / pitchX);
  if (column >= l.columns || dx - static_cast<float>(column) * pitchX > l.tileWidth) return -1;
  const auto row = static_cast<int64_t>(dy / pitchY);
  if (dy - static_cast<float>(row) * pitchY > l.tileHeight) return -1;
  const int64_t index = row * l.columns + column;
  return index < Count() ? static_cast<int32_t>(index) : -1;
}

float GridView::MaxOffset() const {
  const Layout l = ComputeLayout();
  return std::max(0.0f, l.contentHeight - l.viewport.height);
}

void GridView::ClampOffset() {
  scrollOffset = std::clamp(scrollOffset, 0.0f, MaxOffset());
}

void GridView::SyncScrollBar() {
  if (!scrollBar) return;
  const Layout l = ComputeLayout();
  scrollBar->SetRange(l.contentHeight, l.viewport.height);
  scrollBar->lineStep = std::max(1.0f, l.tileHeight + l.gap);
  scrollBar->SetValue(scrollOffset, false);
}

std::pair<int32_t, int32_t> GridView::VisibleRange() const {
  const Layout l = ComputeLayout();
  const float pitch = l.tileHeight + l.gap;
  if (itemCount == 0 || l.viewport.height <= 0 || l.columns <= 0 || !(pitch > 0)) return {0, 0};
  const int64_t first = std::max<int64_t>(0, static_cast<int64_t>(scrollOffset / pitch));
  const auto last = static_cast<int64_t>((scrollOffset + l.viewport.height) / pitch);
  const int64_t count = Count();
  return {static_cast<int32_t>(std::min(first * l.columns, count)),
          static_cast<int32_t>(std::min(l.columns * (std::max(first, last) + 1), count))};
}

// --- Setters -------------------------------------------------------------------------------------

void GridView::SetCellSize(float width, float height) {
  cellWidth = std::max(width, 1.0f);
  cellHeight = std::max(height, 1.0f);
  ClampOffset();
  Invalidate(kDirtyAll);
}

void GridView::SetGap(float value) {
  gap = std::max(value, 0.0f);
  ClampOffset();
  Invalidate(kDirtyAll);
}

void GridView::SetStretchCells(bool on) {
  if (on == stretchCells) return;
  stretchCells = on;
  ClampOffset();
  Invalidate(kDirtyAll);
}

void GridView::SetItemCount(uint64_t count) {
  if (count == itemCount) return;
  itemCount = count;
  selection.assign(static_cast<size_t>(Count()), false);
  if (focusIndex >= 0 && focusIndex < Count())
    selection[static_cast<size_t>(focusIndex)] = true;
  else
    focusIndex = -1;
  anchorIndex = focusIndex;
  hoverIndex = -1;
  TypeAheadReset(typeAhead);
  ClampOffset();
  Invalidate(kDirtyAll);
}

void GridView::SetScrollOffset(float offset) {
  scrollMotion.Snap(scrollOffset);
  scrollOffset = std::isfinite(offset) ? offset : 0.0f;
  ClampOffset();
  scrollMotion.Snap(scrollOffset);
  SyncScrollBar();
  Invalidate(kDirtyPaint);
}

void GridView::ScrollToItem(int32_t index) {
  if (index < 0 || index >= Count()) return;
  const Layout l = ComputeLayout();
  scrollMotion.Snap(scrollOffset);
  const float top = static_cast<float>(index / l.columns) * (l.tileHeight + l.gap);
  if (top < scrollOffset)
    scrollOffset = top;
  else if (top + l.tileHeight > scrollOffset + l.viewport.height) {
    scrollOffset = top + l.tileHeight - l.viewport.height;
  }
  ClampOffset();
  scrollMotion.Snap(scrollOffset);
  SyncScrollBar();
  Invalidate(kDirtyPaint);
}

void GridView::Notify() {
  if (!onSelectionChanged) return;
  const auto self = weak_from_this().lock();
  auto callback = onSelectionChanged;
  callback(focusIndex);
}

void GridView::SetSelectedIndex(int32_t index, bool notify) {
  SelectOnlyItem(selection, focusIndex, anchorIndex, index, Count());
  Invalidate(kDirtyPaint);
  if (notify) Notify();
}

void GridView::SetSelection(const std::vector<int32_t>& indices, int32_t primary, bool notify) {
  SelectItems(selection, focusIndex, anchorIndex, indices, primary, Count());
  Invalidate(kDirtyPaint);
  if (notify) Notify();
}

std::vector<int32_t> GridView::SelectedIndices() const {
  return SelectedItems(selection);
}

bool GridView::IsSelected(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < selection.size() &&
         selection[static_cast<size_t>(index)];
}

bool GridView::RestoreGestureSelection() {
  if (!savedValid) return false;
  std::vector<bool> bits = savedSelection;
  bits.resize(static_cast<size_t>(Count()), false);
  int32_t focus = savedFocus >= Count() ? -1 : savedFocus;
  int32_t anchor = savedAnchor >= Count() ? focus : savedAnchor;
  const bool same = bits == selection && focus == focusIndex;
  selection = std::move(bits);
  focusIndex = focus;
  anchorIndex = anchor;
  if (!same) {
    Invalidate(kDirtyPaint);
    Notify();
  }
  return true;
}

void GridView::SetEmptyText(std::u16string text) {
  emptyText = std::move(text);
  Invalidate(kDirtyPaint);
}

// --- Selection -----------------------------------------------------------------------------------

void GridView::ClearSelection() {
  std::fill(selection.begin(), selection.end(), false);
  focusIndex = anchorIndex = -1;
  Invalidate(kDirtyPaint);
  Notify();
}

void GridView::SelectIndex(int32_t index, KeyMod mods) {
  const bool ctrl = (mods & kModCtrl) != 0, shift = (mods & kModShift) != 0;
  if (index < 0) {
    if (!ctrl && !shift) ClearSelection();
    return;
  }
  if (index >= Count()) return;
  if (multiSelect && shift && anchorIndex >= 0) {
    std::fill(selection.begin(), selection.end(), false);
    for (int32_t i = std::min(index, anchorIndex); i <= std::max(index, anchorIndex) && i < Count();
         ++i) {
      selection[static_cast<size_t>(i)] = true;
    }
  } else if (multiSelect && ctrl) {
    selection[static_cast<size_t>(index)] = !selection[static_cast<size_t>(index)];
    anchorIndex = index;
  } else {
    std::fill(selection.begin(), selection.end(), false);
    selection[static_cast<size_t>(index)] = true;
    anchorIndex = index;
  }
  focusIndex = index;
  Invalidate(kDirtyPaint);
  Notify();
}

void GridView::Activate(int32_t index, KeyMod mods) {
  ReportItemActivation(*this, onActivateWithModifiers, onActivate, index, mods);
}

void GridView::ActivateIndex(int32_t index) {
  if (index < 0 || index >= Count()) return;
  SelectIndex(index, 0);
  ScrollToItem(index);
  Activate(index, 0);
}

void GridView::SetItemSelected(int32_t index, bool add, bool remove) {
  if (index < 0 || index >= Count()) return;
  if (remove) {
    selection[static_cast<size_t>(index)] = false;
    Invalidate(kDirtyPaint);
    Notify();
    return;
  }
  SelectIndex(index, add && multiSelect ? kModCtrl : 0);
  ScrollToItem(index);
}

// --- Accessibility -------------------------------------------------------------------------------

std::u16string GridView::AccessibleItemName(uint64_t index) const {
  if (index >= itemCount) return {};
  const auto i = static_cast<int32_t>(index);
  if (label) {
    std::u16string text = label(i);
    if (!text.empty()) return text;
  }
  if (itemText) {
    std::u16string text = itemText(i);
    if (!text.empty()) return text;
  }
  const int32_t columns = std::max(1, ComputeLayout().columns);
  return u"Row " + DecimalNumber(i / columns + 1) + u", column " + DecimalNumber(i % columns + 1);
}

bool GridView::IsAccessibleItemNameLiteral(uint64_t index) const {
  return label && index < itemCount && !label(static_cast<int32_t>(index)).empty();
}

Rect GridView::AccessibleItemRect(uint64_t index) const {
  return index < itemCount ? ItemRect(static_cast<int32_t>(index)) : Rect{};
}

bool GridView::IsAccessibleItemSelected(uint64_t index) const {
  return index < itemCount && IsSelected(static_cast<int32_t>(index));
}

void GridView::InvokeAccessibleItem(uint64_t index) {
  if (index < itemCount) ActivateIndex(static_cast<int32_t>(index));
}

Point GridView::ClickablePoint() const {
  if (focusIndex >= 0 && focusIndex < Count()) {
    const Rect part = IntersectRects(ItemRect(focusIndex), bounds);
    if (part.width > 0 && part.height > 0)
      return {part.x + part.width / 2, part.y + part.height / 2};
  }
  return Element::ClickablePoint();
}

// --- Layout slots and painting -------------------------------------------------------------------

Size GridView::OnMeasure(const SizeConstraints& c) {
  const float s = UiScale();
  const float w = cellWidth * s, h = cellHeight * s, g = gap * s;
  return {std::min(3 * w + 2 * g, c.maxWidth), std::min(h + g, c.maxHeight)};
}

void GridView::OnArrange(const Rect& content) {
  ClampOffset();
  SyncScrollBar();
  const bool shown = scrollBar->range > scrollBar->page + 0.5f;
  scrollBar->SetVisible(shown);
  const float thickness = ScrollBarThickness();
  const Rect place =
      shown ? Rect{content.x + content.width - thickness, content.y, thickness, content.height}
            : Rect{};
  scrollBar->Measure({place.width, place.width, place.height, place.height});
  scrollBar->Arrange(place);
}

void GridView::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  const float scale = UiScale();
  const Rect content = ContentRect();
  if (itemCount == 0) {
    if (!emptyText.empty()) {
      renderer.DrawText(emptyText, content, s.textMuted, s.fontSize, false, kAlignCentre,
                        kAlignMiddle, true, kTextInterface, false, false);
    }
    return;
  }
  ChromePainter& painter = CurrentChromePainter();
  const Layout l = ComputeLayout();
  const float pitch = l.tileHeight + l.gap;
  renderer.PushClip(content);
  const int64_t firstRow = std::max<int64_t>(0, static_cast<int64_t>(scrollOffset / pitch));
  const auto lastRow = static_cast<int64_t>((scrollOffset + l.viewport.height) / pitch);
  for (int64_t row = firstRow; row <= lastRow; ++row) {
    for (int32_t column = 0; column < l.columns; ++column) {
      const int64_t index64 = row * l.columns + column;
      if (index64 >= Count()) break;
      const auto index = static_cast<int32_t>(index64);
      const Rect tile = ItemRect(index);
      const Rect grown{tile.x - 2 * scale, tile.y - 2 * scale, tile.width + 4 * scale,
                       tile.height + 4 * scale};
      const bool selected = IsSelected(index), hover = index == hoverIndex;
      if (selected || hover) {
        ChromeParams highlight;
        highlight.bounds = grown;
        highlight.cornerRadius = s.radiusSmall;
        highlight.borderColor = Color{0, 0, 0, 0};
        highlight.state = selected ? kChromeSelected : kChromeHovered;
        highlight.fill = selected ? s.selectionFill : s.hoverFill;
        highlight.elevation = selected ? 0 : 1;
        painter.Paint(renderer, selected ? kChromeSelection : kChromeButton, highlight);
      }
      if (itemPainter) itemPainter(renderer, index, tile, selected, hover);
      if (selected) {
        ChromeParams outline;
        outline.bounds = grown;
        outline.state = kChromeSelected;
        outline.fill = Color{0, 0, 0, 0};
        outline.borderColor = s.accent;
        outline.borderWidth = s.borderWidth;
        outline.cornerRadius = s.radiusSmall;
        painter.Paint(renderer, kChromeButtonDown, outline);
      }
    }
  }
  renderer.PopClip();
  if (marqueeActive && marqueeMoved) {
    renderer.PushClip(content);
    DrawMarquee(renderer, RectFromPoints(marqueeStart, marqueeCurrent));
    renderer.PopClip();
  }
  if (ShowsFocusCue()) {
    PaintFocusBorder(
        renderer, {bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1, bounds.height - 1}, 0, 0.5f);
  }
}

}  // namespace crl::ui
