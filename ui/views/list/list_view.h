#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/core/element.h"
#include "ui/core/motion.h"
#include "ui/core/scroll_viewer.h"
#include "ui/render/renderer.h"
#include "ui/views/common/type_ahead.h"

namespace crl::ui {

// The framework's multi-column list. It holds no row data: the owner says how many rows there
// are and answers per-row and per-cell questions through callbacks given a row index and, for
// cells, the column's key. The list owns the columns, the selection, the scroll position and the
// interaction state. It never sorts: the owner sorts its data, sets the row count again and shows
// the order through `sortKey` and `sortAscending`.
class ListView : public Element, public MotionTarget {
 public:
  struct Column {
    std::u16string key;    // passed to every cell callback, kept in saved column states
    std::u16string title;  // translated when drawn
    float width = 0;       // share weight of a flexible column, else its preferred width (DIP)
    float minWidth = 0;    // DIP
    bool flex = false;
    bool elideStart = false;  // long text loses its start ("...tail"), for paths
    uint32_t hidePriority = 0;  // highest dropped first when too narrow; 0 never
    bool visible = true;
    bool hideable = true;
  };
  struct ColumnState {
    std::u16string key;
    float width = 0;
    bool visible = true;
  };
  struct CellLeadingIcon {
    const char* svg = nullptr;
    bool boxed = false;
    Color color{0, 0, 0, 0};  // alpha <= 0.01: the default icon colour
    std::u16string label;     // what screen readers say for the icon
  };
  struct RowTree {
    int32_t expander = 0;  // 0 none, 1 collapsed, 2 expanded
    float indent = 0;      // DIP
    int32_t guide = 0;     // 0 none, 1 through the row, 2 ending at its middle
    bool spanAllColumns = false;
    float expanderWidth = 16;
    Color guideColor{0, 0, 0, 1};  // alpha <= 0.01: the secondary text colour
  };
  struct RowActivity {
    bool active = false;
    float progress = -1;  // below 0: no progress bar
    Color color{0, 0, 0, 0};
  };
  struct RowBadge {
    std::u16string text;
    Color color{0, 0, 0, 0};
    bool leadingBar = false;
    bool literal = false;
  };
  struct RowFlash {
    int32_t row = -1;
    MotionValue value;
  };

  ListView();
  ~ListView() override;

  // Rows.
  // Keeps the selection bits still in range, clears row flashes and clamps the scroll offset;
  // no callback fires.
  void SetRowCount(size_t count);
  size_t RowCount() const { return rowCount_; }
  void SetEmptyText(std::u16string text);
  const std::u16string& EmptyText() const { return emptyText_; }

  // Row geometry, window units.
  float RowHeight() const;
  float HeaderHeight() const;
  Rect RowRect(int32_t row) const;
  // The row at a window y, -1 above the rows (in the header) or below them.
  int32_t RowAtY(float y) const;
  bool IsOverScrollBar(Point point) const;
  int32_t RowAtPoint(Point point) const;
  // Where a dropped row would be inserted: 0 .. row count.
  int32_t InsertionIndexAt(float y) const;
  // The list area (the content less the header) less the scroll bar.
  Rect ListViewport() const;
  // First row in view and one past the last; (0, 0) when nothing is in view.
  std::pair<int32_t, int32_t> VisibleRowRange() const;

  // Selection. Only the operations with `notify` (and SelectAll and ClearSelection) call
  // onSelectionChanged.
  void SelectRow(int32_t row, bool notify) { SelectOnly(row, notify, 0); }
  // Keeps up to four rows of context around the row while the viewport has room for them.
  void SelectRowAndReveal(int32_t row, bool notify) { SelectOnly(row, notify, 4); }
  void SelectOnly(int32_t row, bool notify, int32_t marginRows);
  // Selects anchor..end inclusive and makes the end current; the stored anchor is left alone.
  void SelectRange(int32_t anchor, int32_t end, bool notify);
  void SelectAll();
  void ClearSelection();
  void SetSelectedRows(const std::vector<int32_t>& rows, int32_t preferredCurrent, bool notify);
  // Sets one bit without repainting or notifying; may leave no current row among the selected.
  void SetRowSelected(int32_t row, bool selected);
  bool IsRowSelected(int32_t row) const;
  std::vector<int32_t> SelectedRows() const;
  int32_t FirstSelectedRow() const;
  size_t SelectedCount() const { return selectedCount_; }
  int32_t CurrentRow() const { return currentRow_; }
  int32_t AnchorRow() const { return anchorRow_; }
  void SetAnchorRow(int32_t row);
  int32_t HoverRow() const { return hoverRow_; }
  void SetHoverRow(int32_t row);
  // Moves the current row a page less two rows (at least one) and selects it alone; the new
  // current row, -1 without rows.
  int32_t PageMove(int32_t direction);

  // Columns, in shown order, hidden ones included. None of these calls onColumnsChanged.
  const std::vector<Column>& Columns() const { return columns_; }
  // Installs the columns and keeps a copy for ResetColumns; with none visible the first shows.
  void SetColumns(std::vector<Column> columns);
  void ResetColumns();
  std::vector<ColumnState> ColumnStates() const;
  // Saved order, widths (a saved width fixes the column at no less than its minimum) and
  // visibility; unknown keys are skipped and columns missing from the states follow at the end.
  void ApplyColumnStates(const std::vector<ColumnState>& states);
  // False for an unknown key, no change, or hiding a column that is not hideable or the last
  // one visible; otherwise calls onColumnVisibilityChanged.
  bool SetColumnVisible(const std::u16string& key, bool visible);
  bool IsColumnVisible(const std::u16string& key) const;
  // One width per column for the current width, 0 for a column not shown: fixed columns squeeze
  // towards their minimums first, then columns drop by hide priority, then all shrink alike.
  std::vector<float> LayoutColumnWidths() const;
  int32_t ColumnAtX(float x, const std::vector<float>& widths) const;
  // The column whose right border is within 5 units of x; the last shown column has none.
  int32_t ResizeHandleAt(float x, const std::vector<float>& widths) const;
  // ColumnAtX, but 0 on a row whose tree record spans all columns.
  int32_t CellColumnAt(float x, const std::vector<float>& widths, int32_t row) const;

  // Scrolling.
  float ScrollOffset() const { return scrollOffset_; }
  void SetScrollOffset(float offset);
  void ClampScrollOffset();
  // Brings a row into view with up to `marginRows` rows of context, never more than half the
  // spare height.
  void ScrollRowIntoView(int32_t row, int32_t marginRows);
  const ScrollArea& VerticalScroll() const { return scrollArea_; }

  bool Advance(double seconds) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

  // Pointer input (list_pointer.cpp): selection by click with Shift and Ctrl, rubber bands,
  // reordering and outside drags, expanders, header clicks, column resizing and reordering,
  // middle-button panning and the smooth wheel. Losing the capture restores the state from
  // before the gesture.
  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerWheel(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnDoubleClick(PointerEvent& e) override;
  bool OnContextMenu(Point point) override;
  int32_t GetCursor(Point point, KeyMod modifiers) override;
  std::u16string_view GetTooltipText(Point point) const override;
  // Keys (list_keyboard.cpp): arrows, pages, Home and End with Shift ranges, Ctrl+A, Enter and
  // Escape, which cancels a pointer gesture.
  bool OnKeyDown(KeyEvent& e) override;
  // Type-ahead on the first visible column: a typed prefix, or one letter repeated to cycle
  // through the rows that start with it, selects the row it finds.
  bool OnChar(KeyEvent& e) override;
  void OnBlur() override;
  // Whether the list takes printable characters (for type-ahead).
  bool WantsCharacterInput() const { return typeAheadEnabled; }
  // Where a keyboard context menu opens: the middle of the current row's visible part.
  Point KeyboardMenuAnchor() const;
  // The rows as accessibility items.
  std::u16string RowAccessibleName(int32_t row) const;
  Rect AccessibleRowRect(int32_t row) const;
  bool IsAccessibleRowSelected(int32_t row) const { return IsRowSelected(row); }
  void SelectAccessibleRow(int32_t row, bool add, bool remove);
  void ActivateRow(int32_t row);
  // The header menu's choice: id n shows or hides column n - 1.
  void ToggleColumnFromMenu(int32_t id);
  bool RubberBandVisible() const { return rubberBand_.visible; }
  int32_t ReorderInsertionIndex() const { return reorderInsertion_; }
  bool HeaderDragging() const { return headerPress_.dragging; }
  // Set by painting while a row shimmers, so the animation step keeps frames coming.
  bool AnimationFrameWanted() const { return animationFrameWanted_; }

  std::function<void()> onColumnsChanged;
  std::function<void(int32_t)> onExpanderToggled;
  std::function<void(int32_t)> onSelectionChanged;
  std::function<void(int32_t)> onRowActivated;
  std::function<void(int32_t, KeyMod)> onRowActivatedWithModifiers;
  std::function<void(int32_t, const Column&)> onCellClicked;
  std::function<void(int32_t, const Column&)> onCellActivated;
  std::function<void(int32_t)> onRowNavigated;
  std::function<void(int32_t)> onRowPressed;
  std::function<void(const Column&)> onHeaderClicked;
  std::function<void(const Column&, bool)> onColumnVisibilityChanged;
  std::function<void(int32_t, Point)> onRowContextMenu;
  std::function<void(int32_t, Point)> onDragStart;
  std::function<void(int32_t, int32_t)> onRowsMoved;

  bool typeAheadEnabled = true;
  float rowHeight = 0;      // DIP; 0: the style's list row height
  float headerHeight = 26;  // DIP; 0: no header
  int32_t dropTargetRow = -1;
  int32_t dropInsertionIndex = -1;
  std::vector<RowFlash> rowFlashes;

  std::function<std::u16string(size_t, const std::u16string&)> cellText;
  std::function<TextKind(size_t, const std::u16string&)> cellTextKind;
  std::function<std::u16string(size_t, const std::u16string&)> cellTooltip;
  std::function<bool(size_t, const std::u16string&)> cellMuted;
  std::function<Color(size_t, const std::u16string&)> cellTextColor;
  std::function<CellLeadingIcon(size_t, const std::u16string&)> cellLeadingIcon;
  std::function<Color(size_t)> rowTint;
  std::function<Color(size_t)> rowMarkerColor;
  std::function<bool(size_t)> rowMuted;
  std::function<Color(size_t)> firstColumnTextColor;
  std::function<RowActivity(size_t)> rowActivity;
  std::function<bool(size_t)> rowBusy;
  std::function<RowTree(size_t)> rowTree;
  std::function<std::vector<RowBadge>(size_t)> rowBadges;

  std::u16string sortKey;
  bool sortAscending = true;

 private:
  // The inset of the header and of every row's first cell, and what each cell leaves on its
  // right (DIP).
  static constexpr float kCellInset = 8;

  // The content less the header band, height not below 0.
  Rect ListArea() const;
  void StopSmoothScroll();
  void NotifySelection();

  void PaintHeader(Renderer& renderer, const std::vector<float>& widths);
  void PaintRow(Renderer& renderer, int32_t row, const Rect& rect, const std::vector<float>& widths,
                float firstCellX);
  void PaintBusyPulse(Renderer& renderer, const Rect& rect);
  void PaintCell(Renderer& renderer, int32_t row, size_t column, Rect cell, const RowTree& tree,
                 const RowActivity& activity, bool shimmering);
  // Flashes, the drop target and the insertion line, over the rows.
  void PaintFeedback(Renderer& renderer);
  struct SelectionSnapshot {
    bool valid = false;
    std::vector<bool> bits;
    size_t selectedCount = 0;
    int32_t current = -1;
    int32_t anchor = -1;
  };
  struct RubberBand {
    bool pending = false;
    bool visible = false;
    Point start;
    Point current;
    std::vector<int32_t> base;
  };
  struct ColumnResize {
    int32_t column = -1;
    int32_t neighbour = -1;
    float startX = 0;
    float startWidth = 0, neighbourStartWidth = 0;    // laid out
    float storedWidth = 0, neighbourStoredWidth = 0;  // the columns' own fields
    bool flex = false, neighbourFlex = false;
  };
  struct HeaderPress {
    int32_t column = -1;
    bool dragging = false;
    float currentX = 0;
    Point pressPoint;
  };

  void SaveSelectionSnapshot();
  bool RestoreSelectionSnapshot();
  void DiscardSelectionSnapshot();
  void BeginRubberBand(const PointerEvent& e);
  void UpdateRubberBand();
  void EndColumnResize(bool commit);
  void ResizeColumns(float x);
  // Where a dragged header lands: the column under x, else the first or last shown one.
  int32_t HeaderDropIndex(float x, const std::vector<float>& widths) const;
  void PressRow(const PointerEvent& e, int32_t row);
  // Moves the current row by keyboard: a range from the anchor with Shift, else the row alone.
  void MoveCurrentRow(int32_t target, const KeyEvent& e);
  void NotifyActivated(int32_t row, KeyMod modifiers);
  // Where the first column starts.
  float ColumnsLeft() const;
  // Shows the first column when none is visible.
  void KeepAColumnVisible();

  std::vector<Column> columns_;
  std::vector<Column> defaultColumns_;
  size_t rowCount_ = 0;
  std::u16string emptyText_;
  float scrollOffset_ = 0;
  MotionValue smoothScroll_;
  int32_t currentRow_ = -1;
  int32_t anchorRow_ = -1;
  std::vector<bool> selection_;
  size_t selectedCount_ = 0;
  int32_t hoverRow_ = -1;
  bool animationFrameWanted_ = false;
  ScrollArea scrollArea_;
  bool pressPending_ = false;
  int32_t pressedRow_ = -1;
  int32_t pressedColumn_ = -1;
  Point pressPoint_;
  int32_t deferredSingleSelect_ = -1;
  SelectionSnapshot snapshot_;
  RubberBand rubberBand_;
  ColumnResize resize_;
  HeaderPress headerPress_;
  bool panning_ = false;
  float panStartY_ = 0;
  float panStartOffset_ = 0;
  int32_t reorderSource_ = -1;
  int32_t reorderInsertion_ = -1;
  mutable std::u16string tooltipText_;
  TypeAheadBuffer typeAhead_;
};

// Where a shimmer band of width `band` starts across `span` at time `t`: it sweeps from just
// before the span to its end once every `period` (0 for a period that is not above 0).
float ShimmerPosition(float t, float period, float span, float band);
// The text, or "..." and as much of its end as fits in `width` (paths keep their file names).
std::u16string ElideStart(Renderer& renderer, const std::u16string& text, float width, float size,
                          bool literal);

}  // namespace crl::ui
