#pragma once

#include <memory>
#include <unordered_map>

#include "ui/core/containers.h"
#include "ui/core/element.h"

namespace crl::ui {

// Two panes side by side (orientation 0, a vertical bar) or one above the other (1) with a
// draggable bar between them.
class Splitter : public Element {
 public:
  explicit Splitter(Orientation orientation) : orientation(orientation) {}
  void SetFirst(std::shared_ptr<Element> pane);
  void SetSecond(std::shared_ptr<Element> pane);
  void SetRatio(float ratio);

  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& r) override;
  void PaintOverlay(Renderer& renderer) override;

  Orientation orientation;
  std::shared_ptr<Element> first;
  std::shared_ptr<Element> second;
  float ratio = 0.25f;
  float minimumPane = 120;
  float barThickness = 5;
  bool dragging = false;
  Rect barRect;

 private:
  void Rebuild();
};

struct CommandBarItem {
  int32_t placement = 2;  // 0 start, 1 fill, 2 end
  int32_t priority = 0;   // 0 never hidden; higher values hide first
  bool shown = true;
};

// A strip of square command buttons in three groups that hides buttons by priority when space
// runs out and can move its end group to a second row.
class CommandBar : public Element {
 public:
  CommandBar();
  void SetItemPlacement(Element* child, int32_t placement, int32_t priority);
  void SetItemSize(float size);
  void SetItemSpacing(float spacing);
  void SetFillItemWidth(float width);
  void SetBarPadding(float left, float top, float right, float bottom);
  void SetTwoRows(bool twoRows);
  float HeightForWidth(float width);
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& r) override;

  std::unordered_map<const Element*, CommandBarItem> items;
  float itemSize = 30;
  float itemSpacing = 4;
  float barPadding[4] = {4, 4, 4, 4};
  float fillItemWidth = 48;
  bool twoRows = false;

 private:
  CommandBarItem ItemOf(const Element* e) const;
  float NaturalWidth(bool shownOnly) const;
};

}  // namespace crl::ui
