#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ui/core/element.h"

namespace crl::ui {

// 0 horizontal, 1 vertical.
using Orientation = int32_t;

// Lines its visible children up along one axis with a spacing, hands out surplus length by grow
// factors, takes missing length away by shrink factors and aligns on the cross axis.
class StackPanel : public Element {
 public:
  explicit StackPanel(Orientation orientation);
  void SetOrientation(Orientation o);
  void SetSpacing(float spacing);
  void SetSpacingToken(int32_t token);
  void SetSpacingTokens(int32_t a, int32_t b);
  float Spacing() const;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& r) override;

  Orientation orientation;
  float spacing = 0;
  int32_t spacingTokens[2] = {-1, -1};
  int32_t crossAlignment = 3;  // 0 start, 1 centre, 2 end, 3 stretch
};

// Takes all the space it is offered; children are anchored or stacked by the default arrangement.
class AnchorPanel : public Element {
 public:
  AnchorPanel();
  // The size reported when measured without a bound (each side at least 1).
  void SetUnboundedSize(float width, float height);
  Size OnMeasure(const SizeConstraints& c) override;

  Size unboundedSize;
};

// Peels strips off its rectangle for children docked to an edge and gives the rest to one fill
// child. Sides: 0 left, 1 top, 2 right, 3 bottom, 4 fill, 5 excluded.
class DockPanel : public Element {
 public:
  void SetDock(Element* child, int32_t side);
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& r) override;
  virtual void OnDockArranged(const Rect&) {}

  std::unordered_map<const Element*, int32_t> docks;
};

struct GridTrack {
  int32_t kind = 2;  // 0 auto, 1 fixed, 2 star
  float value = 1;
};

struct GridCell {
  int32_t column = 0;
  int32_t row = 0;
  int32_t columnSpan = 1;
  int32_t rowSpan = 1;
};

// Children in cells of rows and columns that are fixed, sized to content or shared by weight.
class Grid : public Element {
 public:
  void SetColumns(std::vector<GridTrack> tracks);
  void SetRows(std::vector<GridTrack> tracks);
  void SetCell(Element* child, int32_t column, int32_t row, int32_t columnSpan, int32_t rowSpan);
  void SetSpacing(float columnSpacing, float rowSpacing);
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& r) override;
  // One size per track for a length L.
  std::vector<float> TrackSizes(bool columnsAxis, float length);

  std::vector<GridTrack> columns{GridTrack{}};
  std::vector<GridTrack> rows{GridTrack{}};
  std::unordered_map<const Element*, GridCell> cells;
  float columnSpacing = 0;
  float rowSpacing = 0;

 private:
  GridCell CellOf(const Element* e) const;
};

}  // namespace crl::ui
