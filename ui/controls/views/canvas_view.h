#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/core/element.h"

namespace crl::ui {

// Items placed freely on an unbounded plane, each a rectangle in canvas units drawn by a
// callback: pan and zoom (wheel, touchpad, pinch, keys, middle drag, zoom to fit), a
// multi-selection, moving the selected items by dragging (optionally snapped to other items'
// edges) or by nudges, a marquee, moves between items by direction, and drags that leave the view.
// The view never moves items: it reports offsets and its owner hands the new rectangles back.
class CanvasView : public Element {
 public:
  enum class GestureMode : int32_t {
    kIdle = 0,
    kItemPressed = 1,
    kDragging = 2,
    kMarqueeArmed = 3,
    kMarquee = 4,
    kPanning = 5,
  };

  CanvasView();

  // --- Items and view ------------------------------------------------------------------------
  // Refuses (false, nothing changed) a list holding a rectangle that is not finite: positions
  // come from project files.
  bool SetItems(std::vector<Rect> list);
  Rect ItemsBounds() const;
  void RebuildSpatialIndex();
  void SetPan(Point value);
  void ZoomAt(Point anchor, float value);
  void ZoomBySteps(int32_t steps, const Point* anchor);
  void SetZoom(float value);
  void ZoomToFit();
  void ScrollIntoView(int32_t index);
  void SetEmptyText(std::u16string text);
  Rect ItemRect(int32_t index) const;
  int32_t IndexAt(Point p) const;
  Point ToCanvas(Point screen) const;
  // The indices to paint, ascending: the visible cells of the spatial index, or every item.
  std::vector<int32_t> PaintList() const;

  // --- Selection -----------------------------------------------------------------------------
  void SelectIndex(int32_t index, KeyMod mods);
  void ClearSelection();
  void ActivateIndex(int32_t index);
  void SetItemSelected(int32_t index, bool add, bool remove);
  void SetSelectedIndex(int32_t index, bool notify);
  void SetSelection(const std::vector<int32_t>& indices, int32_t primary, bool notify);
  std::vector<int32_t> SelectedIndices() const;
  bool IsSelected(int32_t index) const;

  // --- Gestures ------------------------------------------------------------------------------
  Point SnapDragOffset(Point offset) const;
  void UpdateMarqueeSelection(Point pointer);
  // Pans while a drag or marquee nears an edge; the owner calls it every frame.
  bool AutoScrollTick(double seconds);
  void EndGesture(bool commit);

  // --- Element -------------------------------------------------------------------------------
  uint64_t AccessibleItemCount() const override { return items.size(); }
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
  bool OnContextMenu(Point point) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

  // --- Callbacks -----------------------------------------------------------------------------
  std::function<void(int32_t)> onSelectionChanged;
  std::function<void(int32_t)> onActivate;
  std::function<void(int32_t, KeyMod)> onActivateWithModifiers;
  std::function<void(float)> onZoomChanged;
  std::function<void(const std::vector<int32_t>&, Point)> onItemsMoved;
  std::function<void(const std::vector<int32_t>&, Point)> onItemsNudged;
  std::function<void(int32_t)> onDragOut;
  std::function<void(int32_t, Point)> onContextMenu;
  std::function<void()> onDelete;
  std::function<void(int32_t)> onRename;
  std::function<void(Renderer&, int32_t, const Rect&, bool, bool)> itemPainter;
  std::function<std::u16string(int32_t)> label;
  std::function<std::u16string(int32_t)> itemText;

  // --- State ---------------------------------------------------------------------------------
  std::vector<Rect> items;
  std::vector<std::vector<int32_t>> cells;
  Rect indexBounds;
  float cellSize = 0;
  int32_t cellColumns = 0;
  int32_t cellRows = 0;
  float zoom = 1;
  Point pan{-16, -16};
  bool fitPending = false;
  std::vector<bool> selection;
  int32_t focusIndex = -1;
  int32_t anchorIndex = -1;
  int32_t hoverIndex = -1;
  float hoverFraction = 0;
  bool multiSelect = true;
  GestureMode mode = GestureMode::kIdle;
  int32_t gestureButton = 0;
  Point pressPoint;
  Point currentPoint;
  Point pressCanvas;
  Point panAtPress;
  int32_t pressedIndex = -1;
  Point dragOffset;
  std::vector<bool> selectionAtPress;
  double wheelAccumulator = 0;
  std::u16string emptyText;

 private:
  int32_t Count() const { return static_cast<int32_t>(items.size()); }
  void Notify();
  void Activate(int32_t index, KeyMod mods);
  void NotifyZoom();
  Point DragOffsetAt(Point screen) const;
  int32_t ReadingOrderEnd(bool last) const;
  bool MoveByDirection(int32_t dx, int32_t dy, bool extend);
  void SelectOnly(int32_t index);
};

}  // namespace crl::ui
