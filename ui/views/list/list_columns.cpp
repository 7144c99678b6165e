// The list's columns: installing, saving and restoring them, and the layout that turns weights,
// preferred widths, minimums and hide priorities into one width per column.

#include <algorithm>
#include <cmath>

#include "ui/core/scroll_bar.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/list/list_view.h"

namespace crl::ui {
namespace {

// How near a header border the pointer must be to resize.
constexpr float kResizeReach = 5;

}  // namespace

float ListView::ColumnsLeft() const { return ContentRect().x + kCellInset * UiScale(); }

void ListView::KeepAColumnVisible() {
  if (columns_.empty()) return;
  if (std::none_of(columns_.begin(), columns_.end(), [](const Column& c) { return c.visible; })) {
    columns_.front().visible = true;
  }
}

void ListView::SetColumns(std::vector<Column> columns) {
  columns_ = std::move(columns);
  KeepAColumnVisible();
  defaultColumns_ = columns_;
  Invalidate(kDirtyAll);
}

void ListView::ResetColumns() {
  if (defaultColumns_.empty()) return;
  columns_ = defaultColumns_;
  Invalidate(kDirtyAll);
}

std::vector<ListView::ColumnState> ListView::ColumnStates() const {
  std::vector<ColumnState> states;
  states.reserve(columns_.size());
  for (const Column& c : columns_) states.push_back({c.key, c.width, c.visible});
  return states;
}

void ListView::ApplyColumnStates(const std::vector<ColumnState>& states) {
  if (columns_.empty()) return;
  std::vector<Column> applied;
  applied.reserve(columns_.size());
  auto placed = [&applied](const std::u16string& key) {
    return std::any_of(applied.begin(), applied.end(),
                       [&key](const Column& c) { return c.key == key; });
  };
  for (const ColumnState& state : states) {
    // A key saved twice keeps its first place.
    if (placed(state.key)) continue;
    const auto it = std::find_if(columns_.begin(), columns_.end(),
                                 [&state](const Column& c) { return c.key == state.key; });
    if (it == columns_.end()) continue;
    Column column = *it;
    // Saved states come from files: a width that is not a finite number is not a width.
    if (std::isfinite(state.width) && state.width > 0) {
      column.width = std::max(state.width, column.minWidth);
      column.flex = false;
    }
    column.visible = column.hideable ? state.visible : true;
    applied.push_back(std::move(column));
  }
  for (const Column& column : columns_) {
    if (!placed(column.key)) applied.push_back(column);
  }
  columns_ = std::move(applied);
  // A file that hid every column would leave a list nobody can read or repair from its header.
  KeepAColumnVisible();
  Invalidate(kDirtyAll);
}

bool ListView::SetColumnVisible(const std::u16string& key, bool visible) {
  const auto it = std::find_if(columns_.begin(), columns_.end(),
                               [&key](const Column& c) { return c.key == key; });
  if (it == columns_.end() || it->visible == visible) return false;
  if (!visible) {
    const auto shown =
        std::count_if(columns_.begin(), columns_.end(), [](const Column& c) { return c.visible; });
    if (!it->hideable || shown < 2) return false;
  }
  it->visible = visible;
  Invalidate(kDirtyAll);
  if (onColumnVisibilityChanged) {
    const Column column = *it;
    auto callback = onColumnVisibilityChanged;
    callback(column, visible);
  }
  return true;
}

bool ListView::IsColumnVisible(const std::u16string& key) const {
  return std::any_of(columns_.begin(), columns_.end(),
                     [&key](const Column& c) { return c.key == key && c.visible; });
}

std::vector<float> ListView::LayoutColumnWidths() const {
  const float s = UiScale();
  const float bar = scrollArea_.IsBarShown() ? ScrollBarThickness() : 0.0f;
  const float available = std::max(ContentRect().width - kCellInset * s - bar, 0.0f);
  std::vector<bool> candidate(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i) candidate[i] = columns_[i].visible;
  auto minimums = [&] {
    float sum = 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (candidate[i]) sum += columns_[i].minWidth * s;
    }
    return sum;
  };
  // Too narrow for every minimum: drop the highest hide priority, the right-most of equals.
  while (minimums() > available + 0.01f) {
    int64_t drop = -1;
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (!candidate[i] || columns_[i].hidePriority == 0) continue;
      if (drop < 0 || columns_[i].hidePriority >= columns_[static_cast<size_t>(drop)].hidePriority) {
        drop = static_cast<int64_t>(i);
      }
    }
    if (drop < 0) break;
    candidate[static_cast<size_t>(drop)] = false;
  }
  std::vector<float> widths(columns_.size(), 0.0f);
  const float minimum = minimums();
  if (minimum > available + 0.01f) {
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (candidate[i]) widths[i] = columns_[i].minWidth * s * available / minimum;
    }
    return widths;
  }
  float wanted = 0, weights = 0;
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (!candidate[i]) continue;
    widths[i] = columns_[i].minWidth * s;
    if (columns_[i].flex) {
      weights += std::max(columns_[i].width, 0.0f);
    } else {
      wanted += std::max(columns_[i].width * s - columns_[i].minWidth * s, 0.0f);
    }
  }
  const float spare = std::max(available - minimum, 0.0f);
  const float toFixed = std::min(wanted, spare);
  const float toFlexible = spare - toFixed;
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (!candidate[i]) continue;
    const Column& c = columns_[i];
    if (!c.flex && wanted > 0) {
      widths[i] += std::max(c.width * s - c.minWidth * s, 0.0f) / wanted * toFixed;
    } else if (c.flex && toFlexible > 0 && weights > 0) {
      widths[i] += std::max(c.width, 0.0f) / weights * toFlexible;
    }
  }
  return widths;
}

int32_t ListView::ColumnAtX(float x, const std::vector<float>& widths) const {
  float left = ColumnsLeft();
  for (size_t i = 0; i < widths.size() && i < columns_.size(); ++i) {
    if (!(widths[i] > 0)) continue;
    if (x >= left && x < left + widths[i]) return static_cast<int32_t>(i);
    left += widths[i];
  }
  return -1;
}

int32_t ListView::ResizeHandleAt(float x, const std::vector<float>& widths) const {
  const size_t n = std::min(widths.size(), columns_.size());
  float right = ColumnsLeft();
  for (size_t i = 0; i < n; ++i) {
    if (!(widths[i] > 0)) continue;
    right += widths[i];
    bool shownAfter = false;
    for (size_t j = i + 1; j < n && !shownAfter; ++j) shownAfter = widths[j] > 0;
    if (shownAfter && std::fabs(x - right) <= kResizeReach * UiScale()) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

int32_t ListView::CellColumnAt(float x, const std::vector<float>& widths, int32_t row) const {
  if (rowTree && row >= 0 && rowTree(static_cast<size_t>(row)).spanAllColumns) return 0;
  return ColumnAtX(x, widths);
}

}  // namespace crl::ui
