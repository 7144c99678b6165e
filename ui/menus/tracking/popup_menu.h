#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/core/element.h"

namespace crl::ui {

// One level of a menu: it measures and paints its rows, highlights the row under the pointer or
// the keyboard, scrolls rows that do not fit between two arrow bands, finds rows by mnemonic or
// by typed text, and reports what the user chose. It never opens a window of its own while a
// tracked menu session drives it: the session places each level in a popup window, binds the
// callbacks and runs the loop.
class PopupMenu : public Element {
 public:
  explicit PopupMenu(std::vector<MenuItem> items);
  ~PopupMenu() override;

  // New rows; highlight, press, scroll and type-ahead start again and the menu is open.
  void SetItems(std::vector<MenuItem> items);
  const std::vector<MenuItem>& Items() const { return items_; }
  void Activate(int32_t index, bool byKeyboard);
  // Closes an open menu (onDismiss follows); a closed one ignores everything and paints nothing.
  void Close();
  // The pointer may highlight a disabled row; the keyboard never does. Separators never.
  void SetHighlight(int32_t index, bool byPointer);
  // The next selectable row from `start` (exclusive) in steps of `step`, wrapping; -1 for none.
  int32_t NextSelectable(int32_t start, int32_t step) const;
  // The row under a point (separators too), -1 outside the rows' viewport.
  int32_t ItemAt(Point point) const;
  // -1 over the up arrow band, +1 over the down one, 0 elsewhere.
  int32_t ArrowAt(Point point) const;
  bool ScrollBy(float dy);
  bool ScrollRows(int32_t direction, float rows);
  // The bounds inside the painter's popup frame and the hairline border.
  Rect MenuContentRect() const;
  float RowHeight(int32_t index) const;
  // A row's height before separators and swatches (the classic row height when a theme sets
  // one).
  static float BaseRowHeight();

  int32_t Highlighted() const { return highlighted_; }
  int32_t PressedIndex() const { return pressedIndex_; }
  bool IsPressed() const { return pressed_; }
  bool IsOpen() const { return open_; }
  int32_t HotArrow() const { return hotArrow_; }
  bool ArrowPressed() const { return arrowPressed_; }
  float ScrollOffset() const { return scrollOffset_; }
  float ContentHeight() const { return contentHeight_; }
  const Rect& Viewport() const { return viewport_; }
  const std::vector<Rect>& ItemRects() const { return itemRects_; }
  // The session puts a level into or out of the pressed state and moves its hot arrow.
  void SetPressedState(bool pressed, int32_t pressedIndex, bool arrowPressed);
  void SetHotArrow(int32_t arrow);

  uint64_t AccessibleItemCount() const override;
  std::u16string AccessibleItemName(uint64_t index) const override;
  bool IsAccessibleItemNameLiteral(uint64_t) const override { return true; }
  Rect AccessibleItemRect(uint64_t index) const override;
  bool IsAccessibleItemSelected(uint64_t index) const override;
  bool IsAccessibleItemEnabled(uint64_t index) const override;
  void InvokeAccessibleItem(uint64_t index) override;
  Element* HitTest(Point point) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerWheel(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnKeyDown(KeyEvent& e) override;
  bool OnChar(KeyEvent& e) override;
  std::u16string_view GetTooltipText(Point point) const override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void(int32_t)> onActivate;
  std::function<void()> onDismiss;
  std::function<void(int32_t, bool)> onOpenSubmenu;
  std::function<bool(int32_t)> onSideways;
  std::function<bool(char16_t)> onBarMnemonic;
  // The highlight moved while the menu holds the focus (the session raises the accessibility
  // focus event for it).
  std::function<void()> onHighlightChanged;

 private:
  // Index of the n-th non-separator row, -1 when there is none.
  int32_t AccessibleRow(uint64_t n) const;
  void Layout();
  void PaintRow(Renderer& renderer, int32_t index);
  void PaintArrow(Renderer& renderer, int32_t direction);

  std::vector<MenuItem> items_;
  std::vector<Rect> itemRects_;
  int32_t highlighted_ = -1;
  int32_t pressedIndex_ = -1;
  bool pressed_ = false;
  bool open_ = true;
  std::u16string typeAhead_;
  int64_t lastTypeAheadMs_ = 0;
  Rect viewport_;
  Rect upArrowRect_;
  Rect downArrowRect_;
  float contentHeight_ = 0;
  float scrollOffset_ = 0;
  int32_t hotArrow_ = 0;
  bool arrowPressed_ = false;
  mutable std::u16string tooltipText_;
};

// Wheel lines per notch in menus (the desktop offers no setting of its own).
inline constexpr int32_t kMenuWheelLines = 3;

}  // namespace crl::ui
