#include "ui/views/tree/tree_view.h"

#include <algorithm>
#include <cmath>

#include "platform/language/translate.h"
#include "ui/core/virtual_keys.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/common/view_size.h"

namespace crl::ui {
namespace {

constexpr float kLeftInset = 8;
constexpr float kIndent = 14;
constexpr float kArrowBox = 16;
constexpr float kWheelRows = 3;
constexpr float kNoLimit = 1e8f;

}  // namespace

TreeView::TreeView() {
  backgroundToken = style_token::chromeSurface;
  clipChildren = true;
  focusable = true;
  Invalidate(kDirtyPaint);
  scrollArea_.Attach(this, 1);
  scrollArea_.onScroll = [this](float value) {
    StopSmoothScroll();
    offset_ = value;
    Invalidate(kDirtyPaint);
  };
}

TreeView::~TreeView() = default;

float TreeView::RowHeightNow() {
  const float h = CurrentStyle().controlHeight;
  if (std::fabs(h - rowHeight_) >= 0.01f) {
    offset_ = rowHeight_ > 0 ? offset_ / rowHeight_ * h : 0;
    rowHeight_ = h;
    Clamp();
  }
  return rowHeight_;
}

Rect TreeView::Viewport() const { return scrollArea_.ContentRect(ContentRect()); }

void TreeView::Clamp() {
  const float maximum = std::max(static_cast<float>(rows_.size()) * rowHeight_ - ContentRect().height, 0.0f);
  offset_ = std::clamp(offset_, 0.0f, maximum);
}

void TreeView::MirrorIntoBar() { scrollArea_.SetValue(offset_, false); }

void TreeView::StopSmoothScroll() {
  smooth_.Snap(offset_);
  StopAnimating();
}

void TreeView::ClearPress() {
  pressedId_.clear();
  pressing_ = pressedHot_ = pressedOnArrow_ = false;
  pressed = false;
}

void TreeView::Rebuild() {
  rows_.clear();
  auto add = [this](auto& self, const std::shared_ptr<TreeNode>& node, int32_t depth) -> void {
    if (!node) return;
    rows_.push_back({node, depth});
    if (!node->expanded) return;
    for (const auto& child : node->children) self(self, child, depth + 1);
  };
  for (const auto& root : roots_) add(add, root, 0);
  ClearPress();
  Invalidate(kDirtyAll);
}

void TreeView::SetRootNodes(std::vector<std::shared_ptr<TreeNode>> roots) {
  ClearPress();
  auto visit = [this](auto& self, const std::shared_ptr<TreeNode>& node) -> void {
    if (!node) return;
    if (const auto it = expansion_.find(node->id); it != expansion_.end()) node->expanded = it->second;
    if (node->expanded && node->childrenPending) {
      node->childrenPending = false;
      if (onChildrenRequested) {
        auto callback = onChildrenRequested;
        callback(node);
      }
    }
    for (const auto& child : node->children) self(self, child);
  };
  for (const auto& root : roots) visit(visit, root);
  roots_ = std::move(roots);
  Rebuild();
}

void TreeView::RefreshKeepingPosition() {
  const float h = RowHeightNow();
  std::u16string anchorId, hoverId;
  float scrolledAway = 0;
  if (!rows_.empty() && h > 0) {
    const auto anchor = std::min(static_cast<size_t>(offset_ / h), rows_.size() - 1);
    anchorId = rows_[anchor].node->id;
    scrolledAway = offset_ - static_cast<float>(anchor) * h;
  }
  if (hoverRow_ >= 0 && static_cast<size_t>(hoverRow_) < rows_.size()) hoverId = rows_[static_cast<size_t>(hoverRow_)].node->id;
  Rebuild();
  hoverRow_ = -1;
  bool anchored = false;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (!anchored && !anchorId.empty() && rows_[i].node->id == anchorId) {
      offset_ = static_cast<float>(i) * h + scrolledAway;
      anchored = true;
    }
    if (!hoverId.empty() && hoverRow_ < 0 && rows_[i].node->id == hoverId) hoverRow_ = static_cast<int32_t>(i);
  }
  Clamp();
  scrollArea_.SetRange(static_cast<float>(rows_.size()) * h, ContentRect().height);
  MirrorIntoBar();
  Invalidate(kDirtyAll);
}

bool TreeView::InsertRootNode(size_t index, std::shared_ptr<TreeNode> node) {
  if (!node) return false;
  for (const Row& row : rows_) {
    if (row.node->id == node->id) return false;
  }
  node->parent.reset();
  roots_.insert(roots_.begin() + static_cast<std::ptrdiff_t>(std::min(index, roots_.size())), std::move(node));
  RefreshKeepingPosition();
  return true;
}

bool TreeView::RemoveRootNode(const std::u16string& id) {
  const auto it = std::find_if(roots_.begin(), roots_.end(), [&](const auto& n) { return n && n->id == id; });
  if (it == roots_.end()) return false;
  roots_.erase(it);
  RefreshKeepingPosition();
  return true;
}

void TreeView::NotifySelection() {
  if (!onSelectionChanged) return;
  const std::shared_ptr<Element> keepAlive = weak_from_this().lock();
  auto callback = onSelectionChanged;
  callback(selectedId_);
}

void TreeView::SetSelectedId(const std::u16string& id, bool notify) {
  if (id == selectedId_) return;
  selectedId_ = id;
  Invalidate(kDirtyPaint);
  if (notify) NotifySelection();
}

void TreeView::SetExpanded(const std::shared_ptr<TreeNode>& node, bool expanded) {
  if (!node || !node->Expandable() || node->expanded == expanded) return;
  // An owner that fills the children at once sees them shown straight away.
  if (expanded && node->childrenPending) {
    node->childrenPending = false;
    if (onChildrenRequested) {
      auto callback = onChildrenRequested;
      callback(node);
    }
  }
  node->expanded = expanded;
  expansion_[node->id] = expanded;
  Rebuild();
}

void TreeView::ScrollIntoView(int32_t index) {
  const float h = RowHeightNow();
  StopSmoothScroll();
  const float top = static_cast<float>(index) * h - offset_;
  const float view = Viewport().height;
  if (top < 0) {
    offset_ += top;
  } else if (view < top + h) {
    offset_ += top + h - view;
  }
  Clamp();
  MirrorIntoBar();
  Invalidate(kDirtyPaint);
}

int32_t TreeView::RowAt(Point point) const {
  const Rect view = Viewport();
  if (!RectContains(view, point) || !(rowHeight_ > 0)) return -1;
  const auto row = static_cast<int64_t>((point.y - ContentRect().y + offset_) / rowHeight_);
  return row >= 0 && row < static_cast<int64_t>(rows_.size()) ? static_cast<int32_t>(row) : -1;
}

Rect TreeView::RowRect(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= rows_.size()) return {};
  const Rect view = Viewport();
  return {view.x, view.y + static_cast<float>(index) * rowHeight_ - offset_, view.width, rowHeight_};
}

bool TreeView::OnArrow(int32_t index, Point point) const {
  if (index < 0 || static_cast<size_t>(index) >= rows_.size()) return false;
  const Row& row = rows_[static_cast<size_t>(index)];
  if (!row.node->Expandable()) return false;
  const float s = UiScale();
  const Rect r = RowRect(index);
  const float left = r.x + kLeftInset * s + static_cast<float>(row.depth) * kIndent * s;
  return point.x >= left && point.x < left + kArrowBox * s && point.y >= r.y && point.y < r.y + r.height;
}

std::u16string TreeView::RowAccessibleName(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= rows_.size()) return {};
  const TreeNode& node = *rows_[static_cast<size_t>(index)].node;
  std::u16string name = node.labelIsLiteral ? node.label : platform::Translate(node.label);
  if (node.count >= 0) {
    const std::u16string count(platform::Translate(u"{0} ({1})"));
    std::u16string formatted;
    for (size_t i = 0; i < count.size(); ++i) {
      if (count.compare(i, 3, u"{0}") == 0) {
        formatted += name;
        i += 2;
      } else if (count.compare(i, 3, u"{1}") == 0) {
        const std::string digits = std::to_string(node.count);
        formatted.append(digits.begin(), digits.end());
        i += 2;
      } else {
        formatted += count[i];
      }
    }
    name = formatted;
  }
  if (!node.detail.empty()) name += u", " + platform::Translate(node.detail);
  return name;
}

bool TreeView::IsRowSelected(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < rows_.size() && !selectedId_.empty() &&
         rows_[static_cast<size_t>(index)].node->id == selectedId_;
}

int32_t TreeView::SelectedRow() const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].node->id == selectedId_) return static_cast<int32_t>(i);
  }
  return -1;
}

void TreeView::MoveSelection(int32_t index) {
  const TreeNode& node = *rows_[static_cast<size_t>(index)].node;
  SetSelectedId(node.id, node.selectable);
  ScrollIntoView(index);
}

void TreeView::SelectRow(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= rows_.size()) return;
  StopSmoothScroll();
  MoveSelection(index);
}

Point TreeView::KeyboardMenuAnchor() const {
  const Rect visible = IntersectRects(RowRect(SelectedRow()), bounds);
  if (visible.width > 0 && visible.height > 0) return {visible.x + visible.width / 2, visible.y + visible.height / 2};
  return ClickablePoint();
}

bool TreeView::Advance(double seconds) {
  const bool was = smooth_.running;
  const bool running = smooth_.Advance(seconds);
  if (was) {
    offset_ = smooth_.current;
    Clamp();
    MirrorIntoBar();
    Invalidate(kDirtyPaint);
  }
  return running;
}

bool TreeView::OnPointerEnter(PointerEvent& e) { return OnPointerMove(e); }

bool TreeView::OnPointerMove(PointerEvent& e) {
  RowHeightNow();
  const int32_t row = RowAt(e.position);
  if (row != hoverRow_) {
    hoverRow_ = row;
    Invalidate(kDirtyPaint);
  }
  if (pressing_) {
    const bool hot = row >= 0 && rows_[static_cast<size_t>(row)].node->id == pressedId_ &&
                     OnArrow(row, e.position) == pressedOnArrow_;
    if (hot != pressedHot_) {
      pressedHot_ = hot;
      Invalidate(kDirtyPaint);
    }
  }
  return true;
}

bool TreeView::OnPointerLeave(PointerEvent&) {
  const bool changed = hoverRow_ != -1 || (pressing_ && pressedHot_);
  hoverRow_ = -1;
  if (pressing_) pressedHot_ = false;
  if (changed) Invalidate(kDirtyPaint);
  return changed;
}

bool TreeView::OnPointerDown(PointerEvent& e) {
  RowHeightNow();
  const int32_t row = e.button == 1 ? RowAt(e.position) : -1;
  if (row < 0) return false;
  Focus();
  StopSmoothScroll();
  pressedId_ = rows_[static_cast<size_t>(row)].node->id;
  pressing_ = pressedHot_ = true;
  pressedOnArrow_ = OnArrow(row, e.position);
  hoverRow_ = row;
  pressed = true;
  Invalidate(kDirtyPaint);
  return true;
}

bool TreeView::OnPointerUp(PointerEvent& e) {
  if (e.button != 1 || !pressing_) return false;
  const std::u16string id = pressedId_;
  const bool hot = pressedHot_, onArrow = pressedOnArrow_;
  ClearPress();
  Invalidate(kDirtyPaint);
  const int32_t row = RowAt(e.position);
  if (row < 0 || !hot) return true;
  const std::shared_ptr<TreeNode> node = rows_[static_cast<size_t>(row)].node;
  if (node->id != id || OnArrow(row, e.position) != onArrow) return true;
  if (onArrow) {
    SetExpanded(node, !node->expanded);
  } else if (node->selectable) {
    SetSelectedId(node->id, true);
  } else if (node->Expandable()) {
    SetExpanded(node, !node->expanded);
  }
  return true;
}

bool TreeView::OnPointerCaptureLost() {
  const bool was = pressing_;
  ClearPress();
  if (was) Invalidate(kDirtyPaint);
  return was;
}

bool TreeView::OnPointerWheel(PointerEvent& e) {
  const float h = RowHeightNow();
  const float maximum = std::max(static_cast<float>(rows_.size()) * h - ContentRect().height, 0.0f);
  if (e.precise) {
    const float target = std::clamp(offset_ - e.pixelDelta[0], 0.0f, maximum);
    smooth_.Snap(target);
    if (target == offset_) return true;
    offset_ = target;
  } else {
    if (!smooth_.running) smooth_.Snap(offset_);
    const float base = smooth_.running ? smooth_.target : offset_;
    const float target = std::clamp(base - e.wheelDelta[0] * h * kWheelRows, 0.0f, maximum);
    if (target == offset_ && !smooth_.running) return true;
    smooth_.SetDuration(CurrentStyle().motionFast);
    smooth_.SetTarget(target);
    if (smooth_.running) {
      StartAnimating();
    } else {
      offset_ = target;
    }
  }
  MirrorIntoBar();
  Invalidate(kDirtyPaint);
  return true;
}

bool TreeView::OnKeyDown(KeyEvent& e) {
  if (e.key == vk::kEscape && pressing_) return OnPointerCaptureLost();
  if (rows_.empty()) return false;
  const int32_t current = SelectedRow();
  const auto count = static_cast<int32_t>(rows_.size());
  if (e.key == vk::kUp || e.key == vk::kDown) {
    const int32_t target = current < 0 ? 0 : current + (e.key == vk::kUp ? -1 : 1);
    if (target >= 0 && target < count) MoveSelection(target);
    return true;
  }
  if (current < 0) return false;
  const Row row = rows_[static_cast<size_t>(current)];
  switch (e.key) {
    case vk::kRight:
      if (row.node->Expandable() && !row.node->expanded) {
        SetExpanded(row.node, true);
      } else if (row.node->Expandable() && current + 1 < count &&
                 rows_[static_cast<size_t>(current + 1)].depth > row.depth) {
        MoveSelection(current + 1);
      }
      return true;
    case vk::kLeft:
      if (row.node->Expandable() && row.node->expanded) {
        SetExpanded(row.node, false);
      } else if (const auto parent = row.node->parent.lock()) {
        for (int32_t i = 0; i < count; ++i) {
          if (rows_[static_cast<size_t>(i)].node->id == parent->id) {
            MoveSelection(i);
            break;
          }
        }
      }
      return true;
    case vk::kF2:
      if (row.node->selectable && onRenameRequested) {
        auto callback = onRenameRequested;
        callback(row.node->id);
      }
      return true;
    default:
      return false;
  }
}

bool TreeView::OnContextMenu(Point point) {
  RowHeightNow();
  const int32_t row = RowAt(point);
  if (row < 0) return false;
  const TreeNode& node = *rows_[static_cast<size_t>(row)].node;
  if (node.selectable) SetSelectedId(node.id, true);
  if (!onContextMenu) return false;
  auto callback = onContextMenu;
  callback(node.id, point);
  return true;
}

Size TreeView::OnMeasure(const SizeConstraints& c) {
  return FitToConstraints({c.maxWidth < kNoLimit ? c.maxWidth : 200, c.maxHeight < kNoLimit ? c.maxHeight : 300}, c);
}

void TreeView::OnArrange(const Rect& content) {
  const float h = RowHeightNow();
  scrollArea_.SetRange(static_cast<float>(rows_.size()) * h, content.height);
  scrollArea_.SetStep(h);
  scrollArea_.Arrange(content);
  Clamp();
  MirrorIntoBar();
}

}  // namespace crl::ui
