#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/controls/basic/pressable.h"
#include "ui/core/containers.h"
#include "ui/core/element.h"

namespace crl::ui {

// A line or paragraph of text in the control's text colour (primary by default), translated
// unless verbatim.
class Label : public Element {
 public:
  explicit Label(std::u16string text = {});

  void SetText(std::u16string value);
  void SetWrap(bool on);
  void SetLiteral(bool on);
  Size OnMeasure(const SizeConstraints& c) override;
  void OnPaint(Renderer& renderer) override;

  std::u16string text;
  bool wrap = false;
  bool verbatim = false;
  bool numericCells = false;
};

// An SVG stroke icon on its own, in the largest centred square of its bounds.
class IconGlyph : public Element {
 public:
  IconGlyph(const char* svg, float size);
  Size OnMeasure(const SizeConstraints& c) override;
  void OnPaint(Renderer& renderer) override;

  const char* svg;
  float size;
};

// A labelled on/off box. onChange answers user toggles only.
class CheckBox : public PressableElement {
 public:
  explicit CheckBox(std::u16string caption = {});

  void SetChecked(bool on);
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void(bool)> onChange;
  std::u16string text;
  bool checked = false;

 private:
  bool Usable() const { return IsEnabledInTree(); }
  void Flip();
};

// A hairline; 0 horizontal, anything else vertical.
class Separator : public Element {
 public:
  explicit Separator(int32_t orientation = 0);
  Size OnMeasure(const SizeConstraints& c) override;
  void OnPaint(Renderer& renderer) override;

  int32_t vertical;
  int32_t lengthToken = -1;
};

// A framed vertical stack that clips its children.
class Panel : public StackPanel {
 public:
  Panel();
};

// A titled card holding rows of settings: the title and the description labels, then the rows.
class SettingsGroup : public StackPanel {
 public:
  SettingsGroup(std::u16string titleText = {}, std::u16string descriptionText = {});

  void SetDescription(std::u16string text);
  // Shows each label exactly when it has text and names the group by the title, else the
  // description.
  void SyncHeader();
  void UpdateLabels() { SyncHeader(); }
  // The card at elevation 2 of the painter's lighting.
  void PaintBackground(Renderer& renderer) override;
  void PaintOverlay(Renderer& renderer) override;

  std::shared_ptr<Label> title;
  std::shared_ptr<Label> description;
};

}  // namespace crl::ui
