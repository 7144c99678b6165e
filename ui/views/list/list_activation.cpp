// What the list answers besides gestures: double clicks, the header and row context menus,
// the cursor and the tooltips of cut cell texts.

#include <algorithm>
#include <memory>

#include "ui/render/cursor_kind.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/list/list_view.h"

namespace crl::ui {

bool ListView::OnDoubleClick(PointerEvent& e) {
  const int32_t row = RowAtPoint(e.position);
  if (row < 0) return false;
  SelectOnly(row, true, 0);
  const int32_t column = CellColumnAt(e.position.x, LayoutColumnWidths(), row);
  if (column >= 0 && onCellActivated) {
    const Column activated = columns_[static_cast<size_t>(column)];
    auto callback = onCellActivated;
    callback(row, activated);
  }
  NotifyActivated(row, e.modifiers);
  return true;
}

bool ListView::OnContextMenu(Point point) {
  const Rect c = ContentRect();
  if (point.y >= c.y && point.y < c.y + HeaderHeight() && !columns_.empty()) {
    const auto shown =
        std::count_if(columns_.begin(), columns_.end(), [](const Column& col) { return col.visible; });
    std::vector<MenuItem> rows;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const Column& col = columns_[i];
      MenuItem item(static_cast<int32_t>(i) + 1, col.title, {}, col.visible);
      // The last visible column and the columns that must stay are greyed.
      item.enabled = col.hideable && (!col.visible || shown > 1);
      rows.push_back(std::move(item));
    }
    std::weak_ptr<Element> weak = weak_from_this();
    ShowHostContextMenu(
        point, std::move(rows),
        [weak](int32_t id) {
          if (auto self = std::static_pointer_cast<ListView>(weak.lock())) self->ToggleColumnFromMenu(id);
        },
        false, Rect{}, {});
    return true;
  }
  const int32_t row = RowAtPoint(point);
  if (row < 0) return false;
  // A right click inside the selection keeps it.
  if (!IsRowSelected(row)) SelectOnly(row, true, 0);
  if (!onRowContextMenu) return false;
  auto callback = onRowContextMenu;
  callback(row, point);
  return true;
}

void ListView::ToggleColumnFromMenu(int32_t id) {
  if (id < 1 || id > static_cast<int32_t>(columns_.size())) return;
  Column& column = columns_[static_cast<size_t>(id - 1)];
  const bool show = !column.visible;
  const auto shown =
      std::count_if(columns_.begin(), columns_.end(), [](const Column& c) { return c.visible; });
  if (!show && (!column.hideable || shown < 2)) return;
  column.visible = show;
  const Column changed = column;
  Invalidate(kDirtyAll);
  if (onColumnVisibilityChanged) {
    auto callback = onColumnVisibilityChanged;
    callback(changed, show);
  }
  if (onColumnsChanged) {
    auto callback = onColumnsChanged;
    callback();
  }
}

int32_t ListView::GetCursor(Point point, KeyMod) {
  if (resize_.column >= 0) return kCursorResizeHorizontal;
  const Rect c = ContentRect();
  if (point.y >= c.y && point.y < c.y + HeaderHeight() &&
      ResizeHandleAt(point.x, LayoutColumnWidths()) >= 0) {
    return kCursorResizeHorizontal;
  }
  return kCursorArrow;
}

std::u16string_view ListView::GetTooltipText(Point point) const {
  if (!tooltipText.empty()) return tooltipText;
  tooltipText_.clear();
  const int32_t row = RowAtPoint(point);
  if (row < 0 || (!cellTooltip && !cellText)) return {};
  const std::vector<float> widths = LayoutColumnWidths();
  const RowTree tree = rowTree ? rowTree(static_cast<size_t>(row)) : RowTree{};
  const int32_t column = tree.spanAllColumns ? 0 : ColumnAtX(point.x, widths);
  if (column < 0 || static_cast<size_t>(column) >= columns_.size()) return {};
  const std::u16string& key = columns_[static_cast<size_t>(column)].key;
  if (cellTooltip) {
    tooltipText_ = cellTooltip(static_cast<size_t>(row), key);
    return tooltipText_;
  }
  std::u16string text = cellText(static_cast<size_t>(row), key);
  if (text.empty()) return {};
  const float s = UiScale();
  float room = 0;
  if (tree.spanAllColumns) {
    for (const float w : widths) room += w;
  } else {
    room = widths[static_cast<size_t>(column)];
  }
  room -= kCellInset * s;
  if (column == 0 && rowTree) room -= s * (tree.expanderWidth + tree.indent);
  const bool literal = cellTextKind && cellTextKind(static_cast<size_t>(row), key) != kTextInterface;
  // Only a cell whose text was cut shows it whole.
  if (MeasureTextCached(text, CurrentStyle().fontSize, false, 1e6f, kTextInterface, !literal, false)
          .width > room) {
    tooltipText_ = std::move(text);
  }
  return tooltipText_;
}

}  // namespace crl::ui
