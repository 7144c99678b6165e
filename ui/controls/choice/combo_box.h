#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/controls/basic/type_ahead.h"
#include "ui/core/element.h"

namespace crl::ui {

// The drop-down choice: the chosen text in a field-like box with a chevron; the list opens as the
// window's popup menu. Keys step the choice, typed letters search it, Ctrl+wheel turns it.
class ComboBox : public Element {
 public:
  ComboBox();

  void SetItems(std::vector<std::u16string> list);
  void SetSelectedIndex(int32_t index, bool notify);
  void SetPlaceholder(std::u16string text);
  std::u16string SelectedText() const;
  // Shows the items as a popup below the box. The popup call runs its own loop, during which the
  // owner may rebuild or drop the box: the box keeps itself alive until the call returns.
  void OpenList(bool byPointer);

  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerWheel(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  bool OnChar(KeyEvent& e) override;
  void OnBlur() override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  Size GetMinimumSize() const override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnPaint(Renderer& renderer) override;
  void PaintBackground(Renderer& renderer) override;

  std::function<void(int32_t)> onSelectionChanged;
  std::vector<std::u16string> items;
  std::u16string placeholder;
  TypeAheadBuffer typeAhead;
  int32_t selectedIndex = -1;
  double wheelRemainder = 0;
  KeyMod wheelModifiers = 0;
  bool listOpen = false;
  bool literalItems = false;

 private:
  bool Usable() const { return IsEnabledInTree(); }
  void Choose(int32_t index);
};

}  // namespace crl::ui
