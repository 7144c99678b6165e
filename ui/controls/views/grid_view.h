#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls/basic/type_ahead.h"
#include "ui/core/element.h"
#include "ui/core/motion.h"
#include "ui/core/scroll_bar.h"

namespace crl::ui {

// A virtualised grid of equally sized tiles that wrap to the width. It knows only an item count:
// what a tile shows comes from callbacks. Multi-selection with a focus and a range anchor, Ctrl
// and Shift clicks, a marquee with edge auto-scroll, drag start, activation, type-ahead by label,
// keys, an eased scroll with its own bar, and context-menu requests. Indices -1 mean none.
class GridView : public Element, public MotionTarget {
 public:
  struct Layout {
    int32_t columns = 1;
    float tileWidth = 0;
    float tileHeight = 0;
    float gap = 0;
    float contentHeight = 0;
    bool scrollBar = false;
    Rect viewport;
  };

  GridView();

  // --- Setters -------------------------------------------------------------------------------
  void SetCellSize(float width, float height);
  void SetGap(float value);
  void SetStretchCells(bool on);
  // Keeps a focus that is still below the count (selected); everything else is cleared.
  void SetItemCount(uint64_t count);
  void SetScrollOffset(float offset);
  void ScrollToItem(int32_t index);
  void ScrollIntoView(int32_t index) { ScrollToItem(index); }
  void SetSelectedIndex(int32_t index, bool notify);
  void SetSelection(const std::vector<int32_t>& indices, int32_t primary, bool notify);
  std::vector<int32_t> SelectedIndices() const;
  // Puts back the selection saved when the gesture began; reports only a real difference.
  bool RestoreGestureSelection();
  void SyncScrollBar();
  std::pair<int32_t, int32_t> VisibleRange() const;
  void SetEmptyText(std::u16string text);

  // --- Geometry and selection ----------------------------------------------------------------
  Layout ComputeLayout() const;
  Rect ItemRect(int32_t index) const;
  int32_t IndexAt(Point p) const;
  void SelectIndex(int32_t index, KeyMod mods);
  void ClearSelection();
  void ActivateIndex(int32_t index);
  void SetItemSelected(int32_t index, bool add, bool remove);
  bool IsSelected(int32_t index) const;

  // --- Element -------------------------------------------------------------------------------
  uint64_t AccessibleItemCount() const override { return itemCount; }
  std::u16string AccessibleItemName(uint64_t index) const override;
  bool IsAccessibleItemNameLiteral(uint64_t index) const override;
  Rect AccessibleItemRect(uint64_t index) const override;
  bool IsAccessibleItemSelected(uint64_t index) const override;
  void InvokeAccessibleItem(uint64_t index) override;
  Point ClickablePoint() const override;
  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerWheel(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnDoubleClick(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  bool OnChar(KeyEvent& e) override;
  bool HasSelectionFlag() const override { return typeAheadEnabled; }
  void OnBlur() override;
  bool OnContextMenu(Point point) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;
  bool Advance(double seconds) override;

  // --- Callbacks -----------------------------------------------------------------------------
  std::function<void(int32_t)> onSelectionChanged;
  std::function<void(int32_t)> onActivate;
  std::function<void(int32_t, KeyMod)> onActivateWithModifiers;
  std::function<void(int32_t, Point)> onContextMenu;
  std::function<void(int32_t)> onDragStart;
  std::function<void(Renderer&, int32_t, const Rect&, bool, bool)> itemPainter;
  std::function<std::u16string(int32_t)> itemText;
  std::function<std::u16string(int32_t)> label;

  // --- State ---------------------------------------------------------------------------------
  uint64_t itemCount = 0;
  float cellWidth = 64;
  float cellHeight = 64;
  float gap = 6;
  bool stretchCells = false;
  std::vector<bool> selection;
  int32_t focusIndex = -1;
  int32_t anchorIndex = -1;
  int32_t hoverIndex = -1;
  bool multiSelect = true;
  bool typeAheadEnabled = true;
  TypeAheadBuffer typeAhead;
  bool activateOnSingleClick = false;
  std::u16string emptyText;
  float scrollOffset = 0;
  MotionValue scrollMotion;
  std::shared_ptr<ScrollBar> scrollBar;
  // The press and what a cancelled gesture restores.
  Point pressPoint;
  int32_t pressedIndex = -1;
  bool pressRecorded = false;
  bool savedValid = false;
  std::vector<bool> savedSelection;
  int32_t savedFocus = -1;
  int32_t savedAnchor = -1;
  bool dragStarted = false;
  bool deferSingleSelect = false;
  // The marquee.
  bool marqueeActive = false;
  bool marqueeMoved = false;
  Point marqueeStart;
  Point marqueeCurrent;
  std::vector<int32_t> marqueeBase;

 private:
  int32_t Count() const { return static_cast<int32_t>(std::min<uint64_t>(itemCount, INT32_MAX)); }
  float MaxOffset() const;
  void ClampOffset();
  void Notify();
  void Activate(int32_t index, KeyMod mods);
  void SaveGesture(Point p);
  void EndPress();
  void BeginMarquee(Point p, KeyMod mods);
  void UpdateMarquee();
  void EndMarquee();
};

}  // namespace crl::ui
