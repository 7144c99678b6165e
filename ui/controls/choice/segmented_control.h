#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/core/element.h"

namespace crl::ui {

// A row of equal segments, one of them chosen: labels, icons (one per segment) or content the
// owner draws; arrows wrap around, and each segment may have a tooltip and a context action.
class SegmentedControl : public Element {
 public:
  explicit SegmentedControl(std::vector<std::u16string> labels = {});

  void SetItems(std::vector<std::u16string> labels);
  // SVG icon texts that live for the program, one per segment (null: none).
  void SetIcons(std::vector<const char*> list);
  void SetTooltips(std::vector<std::u16string> list) { tooltips = std::move(list); }
  // Clamped into the segments (an empty control has none); reports only when asked.
  void SetSelectedIndex(int32_t index, bool notify = false);
  // The user's choice: refused outside the segments; reports a change.
  bool SelectSegment(int32_t index);
  int32_t SegmentAt(Point p) const;
  Rect SegmentRect(int32_t index) const;
  float NaturalWidth() const;
  bool IconMode() const { return !items.empty() && icons.size() == items.size(); }

  uint64_t AccessibleItemCount() const override { return items.size(); }
  std::u16string AccessibleItemName(uint64_t index) const override;
  Rect AccessibleItemRect(uint64_t index) const override;
  bool IsAccessibleItemSelected(uint64_t index) const override;
  void InvokeAccessibleItem(uint64_t index) override;
  Point ClickablePoint() const override;
  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool HasPointerTargetAt(Point) const override { return static_cast<bool>(onSegmentContextMenu); }
  bool OnKeyDown(KeyEvent& e) override;
  bool OnContextMenu(Point point) override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  std::u16string_view GetTooltipText(Point point) const override;
  Size GetMinimumSize() const override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnPaint(Renderer& renderer) override;
  void PaintBackground(Renderer& renderer) override;

  std::function<void(int32_t)> onSelectionChanged;
  std::function<void(int32_t, Point)> onSegmentContextMenu;
  std::function<void(Renderer&, int32_t, const Rect&, const std::u16string&, const Color&, float)>
      paintSegment;
  std::vector<std::u16string> items;
  std::vector<const char*> icons;
  std::vector<std::u16string> tooltips;
  int32_t selectedIndex = -1;
  int32_t hoverIndex = -1;
  int32_t pressedIndex = -1;
  int32_t pressedHoverIndex = -1;

 private:
  int32_t Count() const { return static_cast<int32_t>(items.size()); }
  float FontSize() const;
};

}  // namespace crl::ui
