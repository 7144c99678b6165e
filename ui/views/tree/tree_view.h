#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/core/element.h"
#include "ui/core/motion.h"
#include "ui/core/scroll_viewer.h"

namespace crl::ui {

// One node of a tree view, built and owned by the view's owner.
struct TreeNode {
  std::u16string id;  // selection, remembered expansion and the duplicate test go by it
  std::u16string label;
  bool labelIsLiteral = false;
  std::u16string ownerText;  // the owner's; the view never reads it
  Color swatch{0, 0, 0, 0};  // a colour dot before the label when visible
  int32_t count = -1;        // shown at the row's end when 0 or more
  bool expanded = true;
  bool childrenPending = false;  // the owner has children it has not supplied yet
  int32_t status = 0;            // 0 none, 1 clock, 2 working (a pulsing row), 3 failed
  std::u16string detail;         // more for screen readers
  bool selectable = true;        // a click on a node that is not toggles it instead
  std::vector<std::shared_ptr<TreeNode>> children;
  std::weak_ptr<TreeNode> parent;

  bool Expandable() const { return !children.empty() || childrenPending; }
};

// A hierarchy shown as scrolling rows indented by depth, with disclosure arrows, colour dots,
// counts and status icons. Expansion is remembered by node id and selection is by id, so an
// owner may rebuild the whole tree without losing either.
class TreeView : public Element, public MotionTarget {
 public:
  struct Row {
    std::shared_ptr<TreeNode> node;
    int32_t depth = 0;
  };

  TreeView();
  ~TreeView() override;

  // Remembered expansion is applied as the new trees are taken; expanded nodes with pending
  // children are asked for them once.
  void SetRootNodes(std::vector<std::shared_ptr<TreeNode>> roots);
  // False for a null node or one whose id a visible row already has.
  bool InsertRootNode(size_t index, std::shared_ptr<TreeNode> node);
  bool RemoveRootNode(const std::u16string& id);
  void SetSelectedId(const std::u16string& id, bool notify);
  const std::u16string& SelectedId() const { return selectedId_; }
  const std::vector<Row>& Rows() const { return rows_; }
  float ScrollOffset() const { return offset_; }
  bool VerticalBarShown() const { return scrollArea_.IsBarShown(); }
  int32_t HoverRow() const { return hoverRow_; }

  // Rows as accessibility items.
  size_t RowCount() const { return rows_.size(); }
  std::u16string RowAccessibleName(int32_t index) const;
  Rect RowRect(int32_t index) const;
  bool IsRowSelected(int32_t index) const;
  void SelectRow(int32_t index);
  int32_t SelectedRow() const;
  Point KeyboardMenuAnchor() const;

  bool Advance(double seconds) override;
  bool OnPointerEnter(PointerEvent& e) override;
  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerWheel(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnKeyDown(KeyEvent& e) override;
  bool OnContextMenu(Point point) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void(const std::u16string&)> onSelectionChanged;
  std::function<void(const std::shared_ptr<TreeNode>&)> onChildrenRequested;
  std::function<void(const std::u16string&, Point)> onContextMenu;
  std::function<void(const std::u16string&)> onRenameRequested;
  bool typeAheadEnabled = true;

 private:
  float RowHeightNow();
  Rect Viewport() const;
  void Clamp();
  void MirrorIntoBar();
  void Rebuild();
  void RefreshKeepingPosition();
  void SetExpanded(const std::shared_ptr<TreeNode>& node, bool expanded);
  void ScrollIntoView(int32_t index);
  void StopSmoothScroll();
  int32_t RowAt(Point point) const;
  bool OnArrow(int32_t index, Point point) const;
  void ClearPress();
  // Selects a row's node by keyboard: reported only when the node is selectable.
  void MoveSelection(int32_t index);
  void NotifySelection();
  void PaintRow(Renderer& renderer, int32_t index, const Rect& rect);

  std::vector<std::shared_ptr<TreeNode>> roots_;
  std::vector<Row> rows_;
  std::u16string selectedId_;
  std::unordered_map<std::u16string, bool> expansion_;
  float rowHeight_ = 0;
  float offset_ = 0;
  MotionValue smooth_;
  ScrollArea scrollArea_;
  int32_t hoverRow_ = -1;
  std::u16string pressedId_;
  bool pressing_ = false;
  bool pressedHot_ = false;
  bool pressedOnArrow_ = false;
};

}  // namespace crl::ui
