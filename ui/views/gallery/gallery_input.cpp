// The gallery's pointer, keys and accessibility items.

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/core/drag_session.h"
#include "ui/core/scroll_viewer.h"
#include "ui/core/virtual_keys.h"
#include "ui/render/cursor_kind.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/gallery/gallery_view.h"

namespace crl::ui {
namespace {

constexpr float kGalleryDragSlop = 4;

bool GalleryRectHolds(const Rect& r, Point p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

}  // namespace

int32_t GalleryView::EntryAt(Point point) const {
  LayOut();
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!entries_[i].header && GalleryRectHolds(entries_[i].rect, point)) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t GalleryView::VerticalNeighbour(int32_t id, bool down) const {
  LayOut();
  if (visibleIds_.empty()) return -1;
  const int32_t fallback = down ? visibleIds_.back() : visibleIds_.front();
  const auto current = std::find_if(entries_.begin(), entries_.end(),
                                    [id](const Entry& e) { return !e.header && e.id == id; });
  if (current == entries_.end()) return fallback;
  const float y0 = current->rect.y;
  bool found = false;
  float row = 0;
  for (const Entry& e : entries_) {
    if (e.header) continue;
    const float top = e.rect.y;
    if (down ? top > y0 && (!found || top < row) : top < y0 && (!found || top > row)) {
      row = top;
      found = true;
    }
  }
  if (!found) return fallback;
  const float centre = current->rect.x + current->rect.width / 2;
  int32_t best = -1;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (const Entry& e : entries_) {
    if (e.header || e.rect.y != row) continue;
    const float distance = std::fabs(e.rect.x + e.rect.width / 2 - centre);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = e.id;
    }
  }
  return best;
}

void GalleryView::Report(int32_t target) {
  if (target == reportedTarget_) return;
  reportedTarget_ = target;
  if (onHoverChanged) {
    auto callback = onHoverChanged;
    callback(target);
  }
}

void GalleryView::ScrollToSelection() {
  if (selectedId_ < 0) return;
  LayOut();
  auto* viewer = dynamic_cast<ScrollViewer*>(Parent());
  if (!viewer) return;
  for (const Entry& e : entries_) {
    if (!e.header && e.id == selectedId_) {
      viewer->ScrollRectIntoView(e.rect);
      return;
    }
  }
}

void GalleryView::ClearHover() {
  hoveredEntry_ = hoveredId_ = -1;
  keyboardCue_ = false;
  if (reportedTarget_ != -1) Report(-1);
}

void GalleryView::MoveCursorTo(int32_t id) {
  cursorId_ = id;
  if (selectionFollowsCursor) selectedId_ = id;
  keyboardCue_ = true;
  Report(hoveredId_ >= 0 ? hoveredId_ : HasFocus() ? id : -1);
  LayOut();
  if (auto* viewer = dynamic_cast<ScrollViewer*>(Parent())) {
    for (const Entry& e : entries_) {
      if (!e.header && e.id == id) {
        viewer->ScrollRectIntoView(e.rect);
        break;
      }
    }
  }
  Invalidate(kDirtyPaint);
}

uint64_t GalleryView::AccessibleItemCount() const {
  LayOut();
  return entries_.size();
}

std::u16string GalleryView::AccessibleItemName(uint64_t index) const {
  LayOut();
  if (index >= entries_.size()) return {};
  const Entry& e = entries_[index];
  if (e.header) return e.name;
  std::u16string name = e.accessibleName.empty() ? e.name : e.accessibleName;
  if (e.id == selectedId_) name += texts_[6];
  return name;
}

Rect GalleryView::AccessibleItemRect(uint64_t index) const {
  LayOut();
  return index < entries_.size() ? entries_[index].rect : Rect{};
}

bool GalleryView::IsAccessibleItemSelected(uint64_t index) const {
  LayOut();
  return index < entries_.size() && !entries_[index].header && entries_[index].id == selectedId_;
}

uint8_t GalleryView::AccessibleItemKind(uint64_t index) const {
  LayOut();
  return index < entries_.size() && !entries_[index].header ? 1 : 0;
}

void GalleryView::InvokeAccessibleItem(uint64_t index) {
  LayOut();
  if (index >= entries_.size() || entries_[index].header || !onActivate) return;
  auto callback = onActivate;
  callback(entries_[index].id);
}

bool GalleryView::OnPointerMove(PointerEvent& e) {
  if (dragEntry_ >= 0 && MovedBeyond(e.position, pressPoint_, kGalleryDragSlop * UiScale())) {
    const int32_t entry = dragEntry_;
    dragEntry_ = clickEntry_ = -1;
    if (dragProvider && static_cast<size_t>(entry) < entries_.size()) {
      auto provider = dragProvider;
      GalleryDrag drag = provider(entries_[static_cast<size_t>(entry)].id);
      if (!drag.payload.Empty()) {
        BeginDrag(std::move(drag.payload), std::move(drag.painter));
        return true;
      }
    }
  }
  const int32_t entry = EntryAt(e.position);
  if (entry == hoveredEntry_) return false;
  hoveredEntry_ = entry;
  hoveredId_ = entry >= 0 ? entries_[static_cast<size_t>(entry)].id : -1;
  keyboardCue_ = false;
  Report(hoveredId_);
  Invalidate(kDirtyPaint);
  return false;
}

bool GalleryView::OnPointerLeave(PointerEvent&) {
  if (hoveredEntry_ == -1) return false;
  hoveredEntry_ = hoveredId_ = -1;
  Report(HasFocus() && keyboardCue_ ? cursorId_ : -1);
  Invalidate(kDirtyPaint);
  return false;
}

bool GalleryView::PressTile(const PointerEvent& e, bool doubleClick) {
  const int32_t entry = EntryAt(e.position);
  if (entry < 0) return false;
  Focus();
  const int32_t id = entries_[static_cast<size_t>(entry)].id;
  cursorId_ = id;
  if (selectionFollowsCursor) selectedId_ = id;
  keyboardCue_ = false;
  dragEntry_ = entry;
  clickEntry_ = clickActivates || doubleClick ? entry : -1;
  pressPoint_ = e.position;
  Report(hoveredId_ >= 0 ? hoveredId_ : -1);
  Invalidate(kDirtyPaint);
  return true;
}

bool GalleryView::OnPointerDown(PointerEvent& e) { return PressTile(e, false); }

// The release of the second click activates.
bool GalleryView::OnDoubleClick(PointerEvent& e) { return PressTile(e, true); }

bool GalleryView::OnPointerUp(PointerEvent& e) {
  const int32_t entry = clickEntry_;
  dragEntry_ = clickEntry_ = -1;
  if (entry < 0 || EntryAt(e.position) != entry || static_cast<size_t>(entry) >= entries_.size()) {
    return false;
  }
  if (onActivate) {
    auto callback = onActivate;
    callback(entries_[static_cast<size_t>(entry)].id);
  }
  return true;
}

bool GalleryView::OnPointerCaptureLost() {
  dragEntry_ = clickEntry_ = -1;
  return false;
}

bool GalleryView::OnKeyDown(KeyEvent& e) {
  if (e.key == vk::kEscape) {
    if (hoveredId_ < 0 && !(HasFocus() && keyboardCue_ && cursorId_ >= 0)) return false;
    hoveredEntry_ = hoveredId_ = -1;
    keyboardCue_ = false;
    if (reportedTarget_ != -1) Report(-1);
    Invalidate(kDirtyPaint);
    return true;
  }
  if (e.modifiers != 0 || visibleIds_.empty()) return false;
  const int32_t found = IndexOfId(cursorId_);
  const int32_t c = found < 0 ? 0 : found;
  const auto last = static_cast<int32_t>(visibleIds_.size()) - 1;
  auto at = [this, last](int32_t index) { return visibleIds_[static_cast<size_t>(std::clamp(index, 0, last))]; };
  switch (e.key) {
    case vk::kReturn:
      if (onActivate) {
        auto callback = onActivate;
        callback(at(std::min(c, last)));
      }
      return true;
    case vk::kHome: MoveCursorTo(at(0)); return true;
    case vk::kEnd: MoveCursorTo(at(last)); return true;
    case vk::kLeft: MoveCursorTo(at(c - 1)); return true;
    case vk::kRight: MoveCursorTo(at(c + 1)); return true;
    case vk::kUp:
    case vk::kDown: {
      const int32_t next = VerticalNeighbour(at(c), e.key == vk::kDown);
      if (next >= 0) MoveCursorTo(next);
      return true;
    }
    default:
      return false;
  }
}

void GalleryView::OnFocus() {
  if (!IsVisibleId(cursorId_) && !visibleIds_.empty()) cursorId_ = visibleIds_.front();
  Invalidate(kDirtyPaint);
}

void GalleryView::OnBlur() {
  keyboardCue_ = false;
  Report(hoveredId_ >= 0 ? hoveredId_ : -1);
  Invalidate(kDirtyPaint);
}

int32_t GalleryView::GetCursor(Point point, KeyMod) {
  return EntryAt(point) >= 0 ? kCursorHand : kCursorArrow;
}

std::u16string_view GalleryView::GetTooltipText(Point point) const {
  const int32_t entry = EntryAt(point);
  if (entry < 0 || !entries_[static_cast<size_t>(entry)].truncated) return {};
  tooltip_ = entries_[static_cast<size_t>(entry)].name;
  return tooltip_;
}

}  // namespace crl::ui
