// The list's keys and the operations through which assistive technology reads and drives its
// rows.

#include <algorithm>
#include <climits>

#include "platform/language/translate.h"
#include "ui/core/virtual_keys.h"
#include "ui/views/list/list_view.h"

namespace crl::ui {

void ListView::MoveCurrentRow(int32_t target, const KeyEvent& e) {
  if (e.modifiers & kModShift) {
    if (anchorRow_ == -1) anchorRow_ = currentRow_ >= 0 ? currentRow_ : target;
    SelectRange(anchorRow_, target, true);
    return;
  }
  SelectOnly(target, true, 4);
  // A held key moves every repeat but reports the navigation once.
  if (!e.repeat && currentRow_ >= 0 && onRowNavigated) {
    auto callback = onRowNavigated;
    callback(currentRow_);
  }
}

void ListView::NotifyActivated(int32_t row, KeyMod modifiers) {
  if (onRowActivatedWithModifiers) {
    auto callback = onRowActivatedWithModifiers;
    callback(row, modifiers);
  } else if (onRowActivated) {
    auto callback = onRowActivated;
    callback(row);
  }
}

bool ListView::OnKeyDown(KeyEvent& e) {
  if (e.key == vk::kEscape && OnPointerCaptureLost()) return true;
  if (rowCount_ == 0) return false;
  const bool ctrl = (e.modifiers & kModCtrl) != 0;
  const auto last = static_cast<int32_t>(rowCount_ - 1);
  const float h = RowHeight();
  const auto perPage =
      h > 0 ? static_cast<int32_t>((ContentRect().height - HeaderHeight()) / h) : 0;
  const int32_t pageStep = perPage - 2 > 1 ? perPage - 2 : 1;
  const int32_t from = std::max(currentRow_, 0);
  switch (e.key) {
    case vk::kUp:
      if (ctrl) return false;
      MoveCurrentRow(currentRow_ < 2 ? 0 : currentRow_ - 1, e);
      return true;
    case vk::kDown:
      if (ctrl) return false;
      MoveCurrentRow(currentRow_ == -1 ? 0 : std::min(currentRow_ + 1, last), e);
      return true;
    case vk::kPageUp:
      MoveCurrentRow(std::max(from - pageStep, 0), e);
      return true;
    case vk::kPageDown:
      MoveCurrentRow(std::min(from + pageStep, last), e);
      return true;
    case vk::kHome:
      if (e.modifiers & kModShift) {
        if (anchorRow_ == -1) anchorRow_ = from;
        SelectRange(anchorRow_, 0, true);
      } else {
        MoveCurrentRow(0, e);
      }
      return true;
    case vk::kEnd:
      MoveCurrentRow(last, e);
      return true;
    case vk::kReturn: {
      if (ctrl || currentRow_ == -1) return false;
      const int32_t row = currentRow_;
      const auto column =
          std::find_if(columns_.begin(), columns_.end(), [](const Column& c) { return c.visible; });
      if (onCellActivated && column != columns_.end()) {
        const Column activated = *column;
        auto callback = onCellActivated;
        callback(row, activated);
      }
      NotifyActivated(row, e.modifiers);
      return true;
    }
    default:
      if (ctrl && e.key == 'A') {
        SelectAll();
        return true;
      }
      return false;
  }
}

bool ListView::OnChar(KeyEvent& e) {
  if (!IsEnabledInTree() || !typeAheadEnabled || rowCount_ == 0 || !cellText) return false;
  const auto c = static_cast<char16_t>(e.character);
  // A space only continues a typed prefix.
  if (c < 32 || c == 127 || (c == u' ' && typeAhead_.typed.empty())) return false;
  const auto column = std::find_if(columns_.begin(), columns_.end(),
                                   [](const Column& shown) { return shown.visible; });
  if (column == columns_.end()) return false;
  // The cells are compared as the owner gives them, not as translated for display.
  const std::u16string key = column->key;
  const int32_t found = TypeAheadSearch(
      typeAhead_, c, currentRow_, static_cast<int32_t>(std::min<size_t>(rowCount_, INT32_MAX)),
      [this, &key](int32_t row) { return cellText(static_cast<size_t>(row), key); });
  if (found >= 0) SelectOnly(found, true, 4);
  return true;
}

void ListView::OnBlur() { TypeAheadReset(typeAhead_); }

Point ListView::KeyboardMenuAnchor() const {
  if (currentRow_ >= 0) {
    const Rect visible = IntersectRects(RowRect(currentRow_), bounds);
    if (visible.width > 0 && visible.height > 0) {
      return {visible.x + visible.width / 2, visible.y + visible.height / 2};
    }
  }
  return ClickablePoint();
}

std::u16string ListView::RowAccessibleName(int32_t row) const {
  if (row < 0 || row >= static_cast<int64_t>(rowCount_) || !cellText) return {};
  const auto index = static_cast<size_t>(row);
  std::u16string name;
  auto add = [&name](const std::u16string& part) {
    if (part.empty()) return;
    if (!name.empty()) name += u", ";
    name += part;
  };
  if (rowBadges) {
    for (const RowBadge& badge : rowBadges(index)) {
      if (!badge.text.empty()) add(badge.literal ? badge.text : platform::Translate(badge.text));
    }
  }
  for (const Column& column : columns_) {
    if (cellLeadingIcon) {
      const CellLeadingIcon icon = cellLeadingIcon(index, column.key);
      if (icon.svg && !icon.label.empty()) add(platform::Translate(icon.label));
    }
    const std::u16string text = cellText(index, column.key);
    if (text.empty()) continue;
    const bool literal = cellTextKind && cellTextKind(index, column.key) != kTextInterface;
    const std::u16string shown = literal ? text : platform::Translate(text);
    add(column.title.empty() ? shown : platform::Translate(column.title) + u": " + shown);
  }
  return name;
}

Rect ListView::AccessibleRowRect(int32_t row) const {
  return row >= 0 && row < static_cast<int64_t>(rowCount_) ? RowRect(row) : Rect{};
}

void ListView::SelectAccessibleRow(int32_t row, bool add, bool remove) {
  if (row < 0 || row >= static_cast<int64_t>(rowCount_)) return;
  if (remove) {
    SetRowSelected(row, false);
    if (row == currentRow_) currentRow_ = FirstSelectedRow();
    Invalidate(kDirtyPaint);
    NotifySelection();
  } else if (add) {
    SetRowSelected(row, true);
    currentRow_ = anchorRow_ = row;
    ScrollRowIntoView(row, 2);
    Invalidate(kDirtyPaint);
    NotifySelection();
  } else {
    SelectOnly(row, true, 4);
  }
}

void ListView::ActivateRow(int32_t row) {
  if (row < 0 || row >= static_cast<int64_t>(rowCount_)) return;
  SelectOnly(row, true, 4);
  NotifyActivated(row, 0);
}

}  // namespace crl::ui
