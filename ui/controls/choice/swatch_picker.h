#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/colors/color.h"
#include "ui/core/element.h"

namespace crl::ui {

// A row of square colour swatches, one of them chosen; swatches shrink and lose their gaps when
// the row is narrow.
class SwatchPicker : public Element {
 public:
  SwatchPicker();

  void SetSwatches(std::vector<Color> list);
  void SetSwatchNames(std::vector<std::u16string> names);
  void SetSelectedIndex(int32_t index, bool notify);
  // The user's choice: only when enabled, valid and different; reported.
  void SelectFromUser(int32_t index);
  Rect SwatchRect(int32_t index) const;
  int32_t SwatchAt(Point p) const;

  uint64_t AccessibleItemCount() const override { return swatches.size(); }
  std::u16string AccessibleItemName(uint64_t index) const override;
  Rect AccessibleItemRect(uint64_t index) const override;
  bool IsAccessibleItemSelected(uint64_t index) const override;
  void InvokeAccessibleItem(uint64_t index) override;
  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  std::u16string_view GetTooltipText(Point point) const override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void(int32_t)> onSelectionChanged;
  std::vector<Color> swatches;
  std::vector<std::u16string> swatchNames;
  int32_t selectedIndex = -1;
  int32_t hoverIndex = -1;

 private:
  int32_t Count() const { return static_cast<int32_t>(swatches.size()); }
  mutable std::u16string tooltipStorage_;
};

}  // namespace crl::ui
