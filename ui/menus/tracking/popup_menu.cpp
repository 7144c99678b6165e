#include "ui/menus/tracking/popup_menu.h"

#include <algorithm>
#include <cmath>

#include "platform/language/translate.h"
#include "platform/text/char_class.h"
#include "platform/time/monotonic_clock.h"
#include "ui/core/virtual_keys.h"
#include "ui/menus/rows/menu_item_text.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/common/view_text.h"

namespace crl::ui {
namespace {

constexpr int64_t kMenuTypeAheadPauseMs = 900;

bool StartsWithLowered(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (platform::LowerCaseUnit(text[i]) != prefix[i]) return false;
  }
  return true;
}

// The check column in front of every label and the arrow column behind it.
float CheckColumn(const Style& s) { return 2 * s.spaceM + s.iconSizeMedium; }
float ArrowColumn(const Style& s) { return 2 * s.spaceM + s.iconSize; }

}  // namespace

PopupMenu::PopupMenu(std::vector<MenuItem> items) : items_(std::move(items)) {
  accessibleName = u"Menu";
  focusable = true;
}

PopupMenu::~PopupMenu() = default;

void PopupMenu::SetItems(std::vector<MenuItem> items) {
  items_ = std::move(items);
  itemRects_.clear();
  highlighted_ = pressedIndex_ = -1;
  pressed_ = false;
  open_ = true;
  typeAhead_.clear();
  lastTypeAheadMs_ = 0;
  viewport_ = upArrowRect_ = downArrowRect_ = {};
  contentHeight_ = scrollOffset_ = 0;
  hotArrow_ = 0;
  arrowPressed_ = false;
  Invalidate(kDirtyAll);
}

float PopupMenu::BaseRowHeight() {
  const Style& s = CurrentStyle();
  return s.menuBarHeight > 0 ? s.menuBarHeight : s.controlHeight;
}

float PopupMenu::RowHeight(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return 0;
  const Style& s = CurrentStyle();
  const MenuItem& item = items_[static_cast<size_t>(index)];
  if (IsMenuSeparator(item)) return std::max(2 * s.borderWidth, s.spaceM);
  if (!item.swatches.empty()) return std::max(BaseRowHeight(), 2 * s.spaceM + s.iconSizeMedium);
  return BaseRowHeight();
}

Rect PopupMenu::MenuContentRect() const {
  const Insets in = CurrentChromePainter().PopupShadowOutsets();
  const float h = CurrentStyle().borderWidth;
  return {bounds.x + in.left + h, bounds.y + in.top + h,
          std::max(bounds.width - in.left - in.right - 2 * h, 0.0f),
          std::max(bounds.height - in.top - in.bottom - 2 * h, 0.0f)};
}

Size PopupMenu::OnMeasure(const SizeConstraints& c) {
  const Style& s = CurrentStyle();
  float widestLabel = 0, widestShortcut = 0, rows = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    rows += RowHeight(static_cast<int32_t>(i));
    if (IsMenuSeparator(items_[i])) continue;
    const std::u16string label = MenuItemLabel(items_[i]);
    widestLabel =
        std::max(widestLabel, MeasureViewText(*this, MenuDisplayText(label), s.fontSize, false, true).width);
    widestShortcut = std::max(
        widestShortcut, MeasureViewText(*this, MenuShortcutText(label), s.fontSize, false, true).width);
  }
  const Insets in = CurrentChromePainter().PopupShadowOutsets();
  float width = widestLabel + CheckColumn(s) + s.spaceXL + widestShortcut + ArrowColumn(s) +
                2 * s.borderWidth + in.left + in.right;
  width = std::clamp(width, 160 * UiScale(), 480 * UiScale());
  width = std::max(std::min(width, c.maxWidth), c.minWidth);
  float height = rows + 2 * s.borderWidth + in.top + in.bottom;
  height = std::max(std::min(height, c.maxHeight), c.minHeight);
  return {width, height};
}

void PopupMenu::OnArrange(const Rect&) { Layout(); }

void PopupMenu::Layout() {
  const Rect c = MenuContentRect();
  contentHeight_ = 0;
  for (size_t i = 0; i < items_.size(); ++i) contentHeight_ += RowHeight(static_cast<int32_t>(i));
  if (contentHeight_ > c.height + 0.5f) {
    const Style& s = CurrentStyle();
    const float arrow = std::min(
        c.height / 3, std::max(std::min(24 * UiScale(), BaseRowHeight()), 2 * s.spaceS + s.iconSize));
    upArrowRect_ = {c.x, c.y, c.width, arrow};
    downArrowRect_ = {c.x, c.y + c.height - arrow, c.width, arrow};
    viewport_ = {c.x, c.y + arrow, c.width, std::max(c.height - 2 * arrow, 0.0f)};
  } else {
    viewport_ = c;
    upArrowRect_ = downArrowRect_ = {};
    scrollOffset_ = 0;
    hotArrow_ = 0;
    arrowPressed_ = false;
  }
  scrollOffset_ = std::clamp(scrollOffset_, 0.0f, std::max(contentHeight_ - viewport_.height, 0.0f));
  itemRects_.clear();
  float y = viewport_.y - scrollOffset_;
  for (size_t i = 0; i < items_.size(); ++i) {
    const float h = RowHeight(static_cast<int32_t>(i));
    itemRects_.push_back({c.x, y, c.width, h});
    y += h;
  }
}

int32_t PopupMenu::ItemAt(Point p) const {
  if (!RectContains(viewport_, p)) return -1;
  for (size_t i = 0; i < itemRects_.size(); ++i) {
    if (RectContains(itemRects_[i], p)) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t PopupMenu::ArrowAt(Point p) const {
  if (RectContains(upArrowRect_, p)) return -1;
  if (RectContains(downArrowRect_, p)) return 1;
  return 0;
}

void PopupMenu::SetHighlight(int32_t index, bool byPointer) {
  if (index >= 0) {
    if (static_cast<size_t>(index) >= items_.size()) {
      index = -1;
    } else {
      const MenuItem& item = items_[static_cast<size_t>(index)];
      if (IsMenuSeparator(item) || (!byPointer && !IsMenuSelectable(item))) index = -1;
    }
  }
  if (index == highlighted_) return;
  highlighted_ = index;
  if (index >= 0 && viewport_.height > 0 && static_cast<size_t>(index) < itemRects_.size()) {
    const Rect& row = itemRects_[static_cast<size_t>(index)];
    if (row.y < viewport_.y) {
      ScrollBy(row.y - viewport_.y);
    } else if (row.y + row.height > viewport_.y + viewport_.height) {
      ScrollBy(row.y + row.height - (viewport_.y + viewport_.height));
    }
  }
  Invalidate(kDirtyPaint);
  if (HasFocus() && onHighlightChanged) {
    auto notify = onHighlightChanged;
    notify();
  }
}

int32_t PopupMenu::NextSelectable(int32_t start, int32_t step) const {
  const auto n = static_cast<int32_t>(items_.size());
  if (n == 0) return -1;
  int32_t at = start;
  for (int32_t k = 0; k < n; ++k) {
    at += step;
    if (at < 0) at = n - 1;
    if (at >= n) at = 0;
    if (IsMenuSelectable(items_[static_cast<size_t>(at)])) return at;
  }
  return -1;
}

bool PopupMenu::ScrollBy(float dy) {
  const float maximum = std::max(contentHeight_ - viewport_.height, 0.0f);
  if (viewport_.height <= 0 || maximum <= 0) return false;
  const float next = std::clamp(scrollOffset_ + dy, 0.0f, maximum);
  if (std::fabs(next - scrollOffset_) < 0.01f) return false;
  scrollOffset_ = next;
  Layout();
  Invalidate(kDirtyPaint);
  return true;
}

bool PopupMenu::ScrollRows(int32_t direction, float rows) {
  if (direction == 0 || rows <= 0) return false;
  return ScrollBy(static_cast<float>(direction) * BaseRowHeight() * rows);
}

void PopupMenu::Activate(int32_t index, bool byKeyboard) {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) return;
  const MenuItem item = items_[static_cast<size_t>(index)];
  if (!IsMenuSelectable(item)) return;
  if (item.children.empty()) {
    int32_t id = item.commandId;
    if (!item.swatches.empty() && item.selectedSwatch > 0) id += item.selectedSwatch;
    // The owner sees the choice before the dismissal.
    const auto keep = shared_from_this();
    if (onActivate) {
      auto callback = onActivate;
      callback(id);
    }
    Close();
    return;
  }
  if (onOpenSubmenu) {
    auto callback = onOpenSubmenu;
    callback(index, byKeyboard);
    return;
  }
  // Outside a session (a menu placed straight in a window) the children open through the
  // window's own popup menu.
  const Rect row = static_cast<size_t>(index) < itemRects_.size()
                       ? itemRects_[static_cast<size_t>(index)]
                       : Rect{bounds.x, bounds.y, bounds.width, 0};
  std::weak_ptr<Element> weak = weak_from_this();
  ShowHostContextMenu(
      {row.x + row.width, row.y}, item.children,
      [weak](int32_t id) {
        auto self = std::static_pointer_cast<PopupMenu>(weak.lock());
        if (!self || id == 0) return;
        if (self->onActivate) {
          auto callback = self->onActivate;
          callback(id);
        }
        self->Close();
      },
      false, Rect{}, {});
}

void PopupMenu::Close() {
  if (!open_) return;
  pressed_ = false;
  open_ = false;
  arrowPressed_ = false;
  hotArrow_ = 0;
  pressedIndex_ = -1;
  Invalidate(kDirtyPaint);
  if (onDismiss) {
    auto callback = onDismiss;
    callback();
  }
}

void PopupMenu::SetPressedState(bool pressed, int32_t pressedIndex, bool arrowPressed) {
  if (pressed_ == pressed && pressedIndex_ == pressedIndex && arrowPressed_ == arrowPressed) return;
  pressed_ = pressed;
  pressedIndex_ = pressedIndex;
  arrowPressed_ = arrowPressed;
  Invalidate(kDirtyPaint);
}

void PopupMenu::SetHotArrow(int32_t arrow) {
  if (hotArrow_ == arrow) return;
  hotArrow_ = arrow;
  Invalidate(kDirtyPaint);
}

int32_t PopupMenu::AccessibleRow(uint64_t n) const {
  uint64_t seen = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (IsMenuSeparator(items_[i])) continue;
    if (seen++ == n) return static_cast<int32_t>(i);
  }
  return -1;
}

uint64_t PopupMenu::AccessibleItemCount() const {
  return static_cast<uint64_t>(
      std::count_if(items_.begin(), items_.end(), [](const MenuItem& m) { return !IsMenuSeparator(m); }));
}

std::u16string PopupMenu::AccessibleItemName(uint64_t n) const {
  const int32_t row = AccessibleRow(n);
  return row < 0 ? std::u16string() : MenuDisplayText(MenuItemLabel(items_[static_cast<size_t>(row)]));
}

Rect PopupMenu::AccessibleItemRect(uint64_t n) const {
  const int32_t row = AccessibleRow(n);
  if (row < 0 || static_cast<size_t>(row) >= itemRects_.size()) return {};
  const Rect& r = itemRects_[static_cast<size_t>(row)];
  const float x0 = std::max(r.x, viewport_.x), y0 = std::max(r.y, viewport_.y);
  const float x1 = std::min(r.x + r.width, viewport_.x + viewport_.width);
  const float y1 = std::min(r.y + r.height, viewport_.y + viewport_.height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

bool PopupMenu::IsAccessibleItemSelected(uint64_t n) const {
  const int32_t row = AccessibleRow(n);
  return row >= 0 && row == highlighted_;
}

bool PopupMenu::IsAccessibleItemEnabled(uint64_t n) const {
  const int32_t row = AccessibleRow(n);
  return open_ && row >= 0 && IsMenuSelectable(items_[static_cast<size_t>(row)]);
}

void PopupMenu::InvokeAccessibleItem(uint64_t n) {
  const int32_t row = AccessibleRow(n);
  if (row < 0) return;
  SetHighlight(row, false);
  Activate(row, true);
}

Element* PopupMenu::HitTest(Point) { return open_ ? this : nullptr; }

std::u16string_view PopupMenu::GetTooltipText(Point point) const {
  const int32_t row = ItemAt(point);
  if (row < 0) return {};
  const MenuItem& item = items_[static_cast<size_t>(row)];
  if (item.tooltip.empty()) return {};
  tooltipText_ = item.translate ? platform::Translate(item.tooltip) : item.tooltip;
  return tooltipText_;
}

bool PopupMenu::OnKeyDown(KeyEvent& e) {
  if (!open_) return false;
  switch (e.key) {
    case vk::kReturn:
    case vk::kSpace:
      Activate(highlighted_, true);
      return true;
    case vk::kDown:
      SetHighlight(NextSelectable(highlighted_, 1), false);
      return true;
    case vk::kUp:
      SetHighlight(NextSelectable(std::max(highlighted_, 0), -1), false);
      return true;
    case vk::kHome:
      SetHighlight(NextSelectable(-1, 1), false);
      return true;
    case vk::kEnd:
      SetHighlight(NextSelectable(0, -1), false);
      return true;
    case vk::kRight:
      if (highlighted_ >= 0 && !items_[static_cast<size_t>(highlighted_)].children.empty()) {
        Activate(highlighted_, true);
        return true;
      }
      if (onSideways) {
        auto sideways = onSideways;
        return sideways(1);
      }
      return true;
    case vk::kLeft:
      if (onSideways) {
        auto sideways = onSideways;
        if (sideways(-1)) return true;
      }
      Close();
      return true;
    case vk::kEscape:
      Close();
      return true;
    default:
      return false;
  }
}

bool PopupMenu::OnChar(KeyEvent& e) {
  if (!open_ || e.character <= 31) return false;
  const auto character = static_cast<char16_t>(e.character);
  if ((e.modifiers & kModAlt) && onBarMnemonic) {
    auto mnemonic = onBarMnemonic;
    if (mnemonic(character)) return true;
  }
  const int64_t now = platform::MonotonicMilliseconds();
  if (now - lastTypeAheadMs_ > kMenuTypeAheadPauseMs) typeAhead_.clear();
  lastTypeAheadMs_ = now;
  const char16_t lowered = platform::LowerCaseUnit(character);
  for (size_t i = 0; i < items_.size(); ++i) {
    if (IsMenuSelectable(items_[i]) && MenuMnemonic(MenuItemLabel(items_[i])) == lowered) {
      SetHighlight(static_cast<int32_t>(i), false);
      Activate(static_cast<int32_t>(i), true);
      return true;
    }
  }
  // Pressing the same letter again keeps a one-letter search and moves to the next match.
  if (!(typeAhead_.size() == 1 && typeAhead_[0] == lowered)) typeAhead_.push_back(lowered);
  const auto n = static_cast<int32_t>(items_.size());
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t row = ((highlighted_ + k) % n + n) % n;
    const MenuItem& item = items_[static_cast<size_t>(row)];
    if (IsMenuSelectable(item) && StartsWithLowered(MenuDisplayText(MenuItemLabel(item)), typeAhead_)) {
      SetHighlight(row, false);
      break;
    }
  }
  return true;
}

bool PopupMenu::OnPointerDown(PointerEvent& e) {
  if (e.button != 1) return false;
  if (const int32_t arrow = ArrowAt(e.position); arrow != 0) {
    hotArrow_ = arrow;
    ScrollRows(arrow, 1);
    pressed_ = true;
    arrowPressed_ = true;
    pressedIndex_ = -1;
    SetHighlight(-1, true);
    Invalidate(kDirtyPaint);
    return true;
  }
  const int32_t row = ItemAt(e.position);
  if (row < 0) {
    Close();
    return true;
  }
  pressed_ = true;
  SetHighlight(row, true);
  pressedIndex_ = highlighted_;
  Invalidate(kDirtyPaint);
  return true;
}

bool PopupMenu::OnPointerMove(PointerEvent& e) {
  const int32_t arrow = ArrowAt(e.position);
  if (arrow != hotArrow_) {
    hotArrow_ = arrow;
    // One row each time the pointer enters an arrow band.
    if (arrow != 0) ScrollRows(arrow, 1);
    Invalidate(kDirtyPaint);
  }
  if (arrow != 0) {
    SetHighlight(-1, true);
    if (pressed_) pressedIndex_ = -1;
  } else {
    SetHighlight(ItemAt(e.position), true);
    if (pressed_) pressedIndex_ = highlighted_;
  }
  return true;
}

bool PopupMenu::OnPointerUp(PointerEvent& e) {
  if (e.button != 1) return false;
  const int32_t arrow = ArrowAt(e.position);
  if (arrow != 0 || arrowPressed_) {
    hotArrow_ = arrow;
    pressed_ = arrowPressed_ = false;
    pressedIndex_ = -1;
    Invalidate(kDirtyPaint);
    return true;
  }
  const int32_t row = ItemAt(e.position);
  const bool wasPressed = pressed_;
  pressed_ = false;
  pressedIndex_ = -1;
  if (!wasPressed || row < 0 || !IsMenuSelectable(items_[static_cast<size_t>(row)])) {
    Invalidate(kDirtyPaint);
    if (row < 0) Close();
    return true;
  }
  const MenuItem& item = items_[static_cast<size_t>(row)];
  if (item.swatches.empty()) {
    Activate(row, false);
    return true;
  }
  const Style& s = CurrentStyle();
  const Rect& r = itemRects_[static_cast<size_t>(row)];
  const float n = std::floor((e.position.x - (r.x + CheckColumn(s))) / (s.iconSizeMedium + s.spaceS));
  if (n >= 0 && n < static_cast<float>(item.swatches.size())) {
    const auto keep = shared_from_this();
    const int32_t id = item.commandId + static_cast<int32_t>(n);
    if (onActivate) {
      auto callback = onActivate;
      callback(id);
    }
    Close();
  }
  return true;
}

bool PopupMenu::OnPointerWheel(PointerEvent& e) {
  const float notches = e.wheelDelta[0];
  const float pixels = e.pixelDelta[0];
  if ((e.precise ? pixels : notches) == 0) return false;
  if (viewport_.height <= 0 || contentHeight_ <= viewport_.height + 0.5f) return false;
  hotArrow_ = 0;
  if (e.precise) {
    ScrollBy(-pixels);
  } else {
    ScrollRows(notches > 0 ? -1 : 1, std::fabs(notches) * kMenuWheelLines);
  }
  return true;
}

bool PopupMenu::OnPointerCaptureLost() {
  if (!open_) return false;
  Close();
  return true;
}

void PopupMenu::OnPaint(Renderer& r) {
  if (!open_) return;
  const Style& s = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  ChromeSurface frame;
  frame.bounds = bounds;
  frame.fill = s.menuSurface;
  frame.borderColor = s.border;
  frame.borderWidth = s.borderWidth;
  frame.cornerRadius = s.radiusSmall;
  frame.elevation = 3;
  painter.PaintSurface(r, kChromeCard, frame);
  r.PushClip(viewport_);
  for (size_t i = 0; i < items_.size() && i < itemRects_.size(); ++i) {
    const Rect& row = itemRects_[i];
    if (row.y + row.height <= viewport_.y || row.y >= viewport_.y + viewport_.height) continue;
    PaintRow(r, static_cast<int32_t>(i));
  }
  r.PopClip();
  if (scrollOffset_ > 0.01f) PaintArrow(r, -1);
  if (std::max(contentHeight_ - viewport_.height, 0.0f) - 0.01f > scrollOffset_) PaintArrow(r, 1);
}

void PopupMenu::PaintRow(Renderer& r, int32_t index) {
  const Style& s = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  const MenuItem& item = items_[static_cast<size_t>(index)];
  const Rect& row = itemRects_[static_cast<size_t>(index)];
  const float check = CheckColumn(s);
  const float arrowColumn = ArrowColumn(s);
  if (IsMenuSeparator(item)) {
    ChromeSurface line;
    line.bounds = {row.x + check, row.y + row.height / 2, std::max(row.width - check - s.spaceM, 0.0f), 0};
    line.edge = 1;
    line.borderColor = s.separator;
    line.borderWidth = s.borderWidth;
    painter.PaintSurface(r, kChromeBar, line);
    return;
  }
  const bool lit = index == highlighted_;
  const bool disabled = !item.enabled;
  uint16_t state = 0;
  if (lit) state |= kChromeSelected;
  if (disabled) state |= kChromeDisabled;
  if (index == pressedIndex_) state |= kChromePressed;
  ChromeSurface face;
  face.bounds = row;
  face.state = state;
  face.fill = lit ? s.selectionFill : Color{0, 0, 0, 0};
  painter.PaintSurface(r, kChromeMenuItemHighlight, face);
  const Color ink = lit ? s.textOnSelection : (disabled ? s.textDisabled : s.text);
  const float mark = s.iconSize;
  if (item.checked) {
    ChromeSurface tick;
    tick.bounds = {row.x + s.spaceM, row.y + (row.height - mark) / 2, mark, mark};
    tick.state = state;
    tick.borderColor = ink;
    tick.borderWidth = s.borderWidth;
    painter.PaintSurface(r, kChromeMenuCheckMark, tick);
  }
  const std::u16string label = MenuItemLabel(item);
  if (item.swatches.empty()) {
    const Rect text{row.x + check, row.y, std::max(row.width - check - arrowColumn, 0.0f), row.height};
    r.DrawText(MenuDisplayText(label), text, ink, s.fontSize, false, kAlignLeading, kAlignMiddle,
               true, kTextInterface, false, true);
    const std::u16string shortcut = MenuShortcutText(label);
    if (!shortcut.empty()) {
      r.DrawText(shortcut, text, ink, s.fontSize, false, kAlignTrailing, kAlignMiddle, true,
                 kTextInterface, false, true);
    }
  } else {
    const float side = s.iconSizeMedium;
    for (size_t n = 0; n < item.swatches.size(); ++n) {
      const Rect square{row.x + check + static_cast<float>(n) * (side + s.spaceS),
                        row.y + (row.height - side) / 2, side, side};
      r.FillRect({square.x + s.spaceXS, square.y + s.spaceXS, side - 2 * s.spaceXS,
                  side - 2 * s.spaceXS},
                 item.swatches[n]);
      if (static_cast<int32_t>(n) == item.selectedSwatch) r.DrawRect(square, ink, s.borderWidth);
    }
  }
  if (!item.children.empty()) {
    ChromeSurface arrow;
    arrow.bounds = {row.x + row.width - arrowColumn + s.spaceM, row.y + (row.height - mark) / 2, mark, mark};
    arrow.state = state;
    arrow.borderColor = ink;
    arrow.borderWidth = s.borderWidth;
    painter.PaintSurface(r, kChromeSubmenuArrow, arrow);
  }
  if (disabled) {
    ChromeSurface veil;
    veil.bounds = row;
    veil.state = kChromeDisabled;
    veil.fill = s.menuSurface;
    painter.PaintSurface(r, kChromeDisabledOverlay, veil);
  }
}

void PopupMenu::PaintArrow(Renderer& r, int32_t direction) {
  const Rect& box = direction < 0 ? upArrowRect_ : downArrowRect_;
  if (!(box.width > 0) || !(box.height > 0)) return;
  const Style& s = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  const bool hot = hotArrow_ == direction;
  ChromeSurface face;
  face.bounds = box;
  face.state = hot ? kChromeHovered : 0;
  face.fill = hot ? s.selectionFill : s.menuSurface;
  painter.PaintSurface(r, kChromeMenuItemHighlight, face);
  const float side = std::min(s.iconSize, std::min(box.width, box.height));
  ChromeSurface chevron;
  chevron.bounds = {box.x + (box.width - side) / 2, box.y + (box.height - side) / 2, side, side};
  chevron.borderColor = hot ? s.textOnSelection : s.text;
  chevron.borderWidth = s.borderWidth;
  painter.PaintSurface(r, direction < 0 ? kChromeChevronUp : kChromeChevronDown, chevron);
}

}  // namespace crl::ui
