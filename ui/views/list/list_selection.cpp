// The list's selection: one bit per row with a maintained count, a current (focus) row and the
// anchor of Shift ranges.

#include <algorithm>
#include <memory>

#include "ui/views/list/list_view.h"

namespace crl::ui {

void ListView::NotifySelection() {
  if (!onSelectionChanged) return;
  // The callback may drop the list: it stays alive until the call returns.
  const std::shared_ptr<Element> keepAlive = weak_from_this().lock();
  auto callback = onSelectionChanged;
  callback(currentRow_);
}

void ListView::SelectOnly(int32_t row, bool notify, int32_t marginRows) {
  if (row < -1 || row >= static_cast<int64_t>(rowCount_)) row = -1;
  const bool unchanged = row == currentRow_ && selectedCount_ == (row >= 0 ? 1u : 0u) &&
                         (row == -1 || IsRowSelected(row));
  currentRow_ = anchorRow_ = row;
  std::fill(selection_.begin(), selection_.end(), false);
  selectedCount_ = 0;
  if (row >= 0) {
    selection_.resize(rowCount_, false);
    selection_[static_cast<size_t>(row)] = true;
    selectedCount_ = 1;
    ScrollRowIntoView(row, marginRows);
  }
  if (unchanged) return;
  Invalidate(kDirtyPaint);
  if (notify) NotifySelection();
}

void ListView::SelectRange(int32_t anchor, int32_t end, bool notify) {
  if (rowCount_ == 0) return;
  const auto last = static_cast<int32_t>(rowCount_ - 1);
  anchor = std::clamp(anchor, 0, last);
  end = std::clamp(end, 0, last);
  const int32_t low = std::min(anchor, end), high = std::max(anchor, end);
  selection_.assign(rowCount_, false);
  std::fill(selection_.begin() + low, selection_.begin() + high + 1, true);
  selectedCount_ = static_cast<size_t>(high - low + 1);
  currentRow_ = end;
  ScrollRowIntoView(currentRow_, 4);
  Invalidate(kDirtyPaint);
  if (notify) NotifySelection();
}

void ListView::SelectAll() {
  selection_.assign(rowCount_, true);
  selectedCount_ = rowCount_;
  if (currentRow_ == -1 && rowCount_ > 0) currentRow_ = 0;
  if (anchorRow_ == -1) anchorRow_ = currentRow_;
  Invalidate(kDirtyPaint);
  NotifySelection();
}

void ListView::ClearSelection() {
  std::fill(selection_.begin(), selection_.end(), false);
  selectedCount_ = 0;
  currentRow_ = anchorRow_ = -1;
  Invalidate(kDirtyPaint);
  NotifySelection();
}

void ListView::SetSelectedRows(const std::vector<int32_t>& rows, int32_t preferredCurrent,
                               bool notify) {
  selection_.assign(rowCount_, false);
  selectedCount_ = 0;
  for (const int32_t row : rows) {
    if (row < 0 || row >= static_cast<int64_t>(rowCount_)) continue;
    if (selection_[static_cast<size_t>(row)]) continue;
    selection_[static_cast<size_t>(row)] = true;
    ++selectedCount_;
  }
  currentRow_ = IsRowSelected(preferredCurrent) ? preferredCurrent : FirstSelectedRow();
  anchorRow_ = currentRow_;
  if (currentRow_ >= 0) ScrollRowIntoView(currentRow_, 0);
  Invalidate(kDirtyPaint);
  if (notify) NotifySelection();
}

void ListView::SetRowSelected(int32_t row, bool selected) {
  if (row < 0 || row >= static_cast<int64_t>(rowCount_)) return;
  selection_.resize(rowCount_, false);
  auto bit = selection_[static_cast<size_t>(row)];
  if (bit == selected) return;
  bit = selected;
  if (selected) {
    ++selectedCount_;
  } else {
    --selectedCount_;
  }
}

bool ListView::IsRowSelected(int32_t row) const {
  return row >= 0 && static_cast<size_t>(row) < selection_.size() &&
         selection_[static_cast<size_t>(row)];
}

std::vector<int32_t> ListView::SelectedRows() const {
  std::vector<int32_t> rows;
  rows.reserve(selectedCount_);
  for (size_t i = 0; i < selection_.size(); ++i) {
    if (selection_[i]) rows.push_back(static_cast<int32_t>(i));
  }
  return rows;
}

int32_t ListView::FirstSelectedRow() const {
  const auto it = std::find(selection_.begin(), selection_.end(), true);
  return it == selection_.end() ? -1 : static_cast<int32_t>(it - selection_.begin());
}

void ListView::SetAnchorRow(int32_t row) {
  anchorRow_ = row >= 0 && row < static_cast<int64_t>(rowCount_) ? row : -1;
}

void ListView::SetHoverRow(int32_t row) {
  if (row < 0 || row >= static_cast<int64_t>(rowCount_)) row = -1;
  if (row == hoverRow_) return;
  hoverRow_ = row;
  Invalidate(kDirtyPaint);
}

int32_t ListView::PageMove(int32_t direction) {
  if (rowCount_ == 0) return -1;
  const float h = RowHeight();
  const auto perPage =
      h > 0 ? static_cast<int64_t>((ContentRect().height - HeaderHeight()) / h) : int64_t{0};
  const int64_t step = perPage - 2 > 1 ? perPage - 2 : 1;
  const int64_t from = std::max(currentRow_, 0);
  const int64_t target = std::clamp<int64_t>(direction >= 0 ? from + step : from - step, 0,
                                             static_cast<int64_t>(rowCount_) - 1);
  SelectOnly(static_cast<int32_t>(target), true, 4);
  return static_cast<int32_t>(target);
}

}  // namespace crl::ui
