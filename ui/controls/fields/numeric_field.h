#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/controls/fields/value_drag.h"
#include "ui/core/element.h"
#include "ui/text_editing/text_box.h"

namespace crl::ui {

// Reads typed numbers with '.' as the decimal separator whatever the user's locale: optional
// leading white space and sign, digits, a fraction and an exponent, then only white space. Units,
// separators, expressions, out-of-range and non-finite values are refused.
std::optional<double> ParseDecimalText(std::u16string_view text);
// The value with exactly `decimals` digits after the point.
std::u16string FormatDecimal(double value, int32_t decimals);

// The compact editor of a floating-point value: an optional label, the value with a unit suffix
// and steppers; scrubbed by dragging sideways, stepped by the steppers, keys and wheel, typed
// into an inline text box, reset to a default. UI thread.
class NumericField : public Element {
 public:
  NumericField();

  void SetValue(double value, bool notify);
  void SetRange(double minimum, double maximum);
  void SetStep(double step);
  void SetSnapInterval(double interval);
  void SetIncrement(double increment) { SetSnapInterval(increment); }
  void SetDecimals(int32_t decimals);
  void SetDefaultValue(double value);
  void SetDetent(double value);
  void SetLabel(std::u16string text);
  void SetSuffix(std::u16string text);
  void SetSteppersVisible(bool on);
  bool ResetToDefault();
  std::optional<double> ParseEditorText() const;
  void BeginEdit() { OpenEditor(); }
  bool EndEdit(bool commit, bool refocus);
  bool IsEditing() const { return editor && editor->visible; }
  std::u16string FormatValue() const { return FormatDecimal(value, decimals); }
  std::u16string AccessibleValue() const;
  // The single path of user changes: snapped, limited, reported; committed when asked.
  void ApplyUserValue(double v, bool commit);

  Rect StepperColumnRect() const;
  Rect StepperRect(int32_t direction) const;
  int32_t StepperAt(Point point) const;
  Rect LabelRect() const;

  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerWheel(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnDoubleClick(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  void OnBlur() override;
  bool OnContextMenu(Point point) override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  Size GetMinimumSize() const override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void(double)> onValueChanged;
  std::function<void(double)> onValueCommitted;
  std::function<void()> onInvalidEntry;
  std::function<void()> onEditCanceled;
  std::function<void()> onEditAbandoned;

  double value = 0;
  double minimum = -1e9;
  double maximum = 1e9;
  double step = 1;
  double snapInterval = 0;
  double defaultValue = 0;
  bool hasDefaultValue = false;
  double detentValue = 0;
  bool hasDetent = false;
  int32_t decimals = 2;
  float labelWidth = 0;
  std::u16string suffix;
  std::u16string label;
  std::shared_ptr<TextBox> editor;
  ValueDrag drag;
  bool showSteppers = true;
  bool commitOnFocusLoss = false;
  int32_t hoverStepper = 0;
  int32_t pressedStepper = 0;
  bool pressedInside = false;
  double wheelRemainder = 0;
  KeyMod wheelModifiers = 0;

 private:
  void OpenEditor();
  void CloseEditor(bool refocus);
  float LabelWidthFor(bool limited) const;
  float StepperColumnWidth() const;
  std::u16string DisplayText() const;
};

}  // namespace crl::ui
