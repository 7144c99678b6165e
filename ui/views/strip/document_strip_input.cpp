// The strip's pointer, keys, drops, tooltips and overflow menu.

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/input/shortcut_text.h"
#include "ui/core/virtual_keys.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/strip/document_strip.h"

namespace crl::ui {
namespace {

constexpr float kDragSlop = 4;

}  // namespace

int32_t DocumentStrip::TabAt(Point point) const {
  for (const Slot& slot : layout_) {
    if (!slot.hidden && RectContains(slot.tab, point)) return static_cast<int32_t>(slot.entry);
  }
  return -1;
}

Rect DocumentStrip::PressedRect() const {
  if (pressedPart_ == kOverflow) return overflowRect_;
  const int32_t index = IndexOf(pressedId_);
  if (index < 0 || static_cast<size_t>(index) >= layout_.size()) return {};
  const Slot& slot = layout_[static_cast<size_t>(index)];
  switch (pressedPart_) {
    case kCloseCross:
      return slot.close;
    case kStopButton:
      return slot.stop;
    default:
      return slot.tab;
  }
}

bool DocumentStrip::OnPointerDown(PointerEvent& e) {
  if (!IsEnabledInTree()) return false;
  int32_t part = kNone;
  uint64_t id = 0;
  if (overflowShown_ && RectContains(overflowRect_, e.position)) {
    if (e.button != 1) return false;
    part = kOverflow;
  } else {
    const int32_t index = TabAt(e.position);
    if (index < 0) return false;
    const Entry& entry = entries_[static_cast<size_t>(index)];
    const Slot& slot = layout_[static_cast<size_t>(index)];
    id = entry.id;
    if (e.button == 3 && entry.closable) {
      part = kMiddlePress;
    } else if (e.button != 1) {
      return false;
    } else if (entry.playing && RectContains(slot.stop, e.position)) {
      part = kStopButton;
    } else if (entry.closable && RectContains(slot.close, e.position)) {
      part = kCloseCross;
    } else {
      ElementWindow* w = Window();
      Element* focused = w ? w->FocusedElement() : nullptr;
      Focus();
      ActivateWith(id, focused);
      if (entry.kind == 0 && IndexOf(id) == index) {
        tabPress_ = true;
        pressedIndex_ = index;
        pressPoint_ = e.position;
        pressed = true;
      }
      return true;
    }
  }
  pressedPart_ = part;
  pressedId_ = id;
  pressedHot_ = true;
  pressedButton_ = e.button;
  pressed = true;
  Invalidate(kDirtyPaint);
  return true;
}

bool DocumentStrip::OnPointerMove(PointerEvent& e) {
  if (pressedPart_ != kNone) {
    const bool hot = RectContains(PressedRect(), e.position);
    if (hot != pressedHot_) {
      pressedHot_ = hot;
      Invalidate(kDirtyPaint);
    }
    return true;
  }
  if (tabPress_) {
    if (!reordering_ &&
        std::hypot(e.position.x - pressPoint_.x, e.position.y - pressPoint_.y) <= kDragSlop * UiScale()) {
      return true;
    }
    reordering_ = true;
    const auto pinned = static_cast<int32_t>(PinnedCount());
    dropIndex_ = pinned;
    for (const Slot& slot : layout_) {
      if (slot.hidden || static_cast<int32_t>(slot.entry) < pinned) continue;
      if (slot.tab.x + slot.tab.width / 2 <= e.position.x) dropIndex_ = static_cast<int32_t>(slot.entry) + 1;
    }
    Invalidate(kDirtyPaint);
    return true;
  }
  const int32_t hover = TabAt(e.position);
  if (hover != hoverIndex_) {
    hoverIndex_ = hover;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool DocumentStrip::OnPointerUp(PointerEvent& e) {
  if (pressedPart_ != kNone) {
    if (e.button != pressedButton_) return true;
    const int32_t part = pressedPart_;
    const uint64_t id = pressedId_;
    const bool hot = RectContains(PressedRect(), e.position);
    pressedPart_ = kNone;
    pressedId_ = 0;
    pressedHot_ = false;
    pressedButton_ = 0;
    pressed = false;
    Invalidate(kDirtyPaint);
    if (!hot) return true;
    if (part == kOverflow) {
      OpenOverflowMenu();
    } else if (part == kStopButton) {
      if (onStopPlayback) {
        auto callback = onStopPlayback;
        callback(id);
      }
    } else {
      Close(id);
    }
    return true;
  }
  if (!tabPress_) return false;
  if (e.button != 1) return true;
  const bool dragged = reordering_;
  const auto from = static_cast<size_t>(pressedIndex_);
  const int32_t to = dropIndex_;
  tabPress_ = reordering_ = false;
  pressedIndex_ = dropIndex_ = -1;
  pressed = false;
  Invalidate(kDirtyPaint);
  if (dragged && to >= 0) {
    const size_t target = from < static_cast<size_t>(to) ? static_cast<size_t>(to) - 1 : static_cast<size_t>(to);
    if (target != from && onReorder) {
      auto callback = onReorder;
      callback(from, target);
    }
  }
  return true;
}

bool DocumentStrip::CancelPress() {
  const bool active = pressedPart_ != kNone || tabPress_;
  pressedPart_ = kNone;
  pressedId_ = 0;
  pressedHot_ = false;
  pressedButton_ = 0;
  tabPress_ = reordering_ = false;
  pressedIndex_ = dropIndex_ = -1;
  pressed = false;
  if (active) Invalidate(kDirtyPaint);
  return active;
}

bool DocumentStrip::OnPointerCaptureLost() { return CancelPress(); }

bool DocumentStrip::OnPointerLeave(PointerEvent&) {
  if (!tabPress_ && hoverIndex_ != -1) {
    hoverIndex_ = -1;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool DocumentStrip::OnKeyDown(KeyEvent& e) {
  if (!IsEnabledInTree()) return false;
  if (e.key == vk::kEscape && (pressedPart_ != kNone || tabPress_)) return CancelPress();
  if (entries_.empty()) return false;
  const auto n = static_cast<int32_t>(entries_.size());
  const int32_t current = std::max(ActiveIndex(), 0);
  if (e.modifiers == kModCtrl && e.key == 'W') {
    Close(activeId_);
    return true;
  }
  if (e.modifiers != 0) return false;
  switch (e.key) {
    case vk::kReturn:
      if (activeId_ != 0 && onActivated) {
        auto callback = onActivated;
        callback(activeId_);
      }
      return true;
    case vk::kHome:
      SelectEntry(0);
      return true;
    case vk::kEnd:
      SelectEntry(n - 1);
      return true;
    case vk::kLeft:
      SelectEntry(ActiveIndex() < 0 ? n - 1 : (current + n - 1) % n);
      return true;
    case vk::kRight:
      SelectEntry((current + 1) % n);
      return true;
    case vk::kDelete:
      Close(activeId_);
      return true;
    default:
      return false;
  }
}

bool DocumentStrip::OnDragEnter(DragEvent& e) {
  const bool files = e.payload && !e.payload->paths.empty();
  return (files && onFilesDropped) || onDropped;
}

DropEffect DocumentStrip::OnDragOver(DragEvent& e) { return OnDragEnter(e) ? 1 : 0; }

bool DocumentStrip::OnDrop(DragEvent& e) {
  if (!e.payload) return false;
  if (!e.payload->paths.empty() && onFilesDropped) {
    auto callback = onFilesDropped;
    callback(e.payload->paths);
    return true;
  }
  if (!onDropped) return false;
  auto callback = onDropped;
  callback(*e.payload);
  return true;
}

std::u16string_view DocumentStrip::GetTooltipText(Point point) const {
  if (overflowShown_ && RectContains(overflowRect_, point)) return u"More open documents";
  const int32_t index = TabAt(point);
  if (index < 0) return {};
  const Entry& e = entries_[static_cast<size_t>(index)];
  if (e.playing && RectContains(layout_[static_cast<size_t>(index)].stop, point)) return u"Stop playback";
  if (e.kind == 1 && !e.closable) {
    tooltip_ = NormalizeModifierWords(u"Browse and audition. Ctrl+double-click or Edit opens a tab.");
  } else {
    tooltip_ = e.detail.empty() ? std::u16string(u"Unsaved audio file") : e.detail;
  }
  return tooltip_;
}

void DocumentStrip::OpenOverflowMenu() {
  std::vector<MenuItem> rows;
  for (const Slot& slot : layout_) {
    const Entry& e = entries_[slot.entry];
    if (!slot.hidden || e.kind == 1) continue;
    MenuItem row(static_cast<int32_t>(slot.entry) + 1, e.title + (e.unsaved ? u" *" : u""));
    row.translate = false;
    rows.push_back(std::move(row));
  }
  if (rows.empty()) return;
  std::weak_ptr<Element> weak = weak_from_this();
  ShowHostContextMenu(
      {overflowRect_.x, overflowRect_.y + overflowRect_.height}, std::move(rows),
      [weak](int32_t id) {
        auto self = std::static_pointer_cast<DocumentStrip>(weak.lock());
        if (!self || id < 1 || static_cast<size_t>(id) > self->entries_.size()) return;
        self->RevealFromStart(id - 1);
        self->Activate(self->entries_[static_cast<size_t>(id - 1)].id);
        self->Invalidate(kDirtyAll);
      },
      false, Rect{}, {});
}

}  // namespace crl::ui
