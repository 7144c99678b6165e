#pragma once

#include <cstdint>
#include <functional>

#include "platform/colors/color.h"
#include "ui/controls/basic/user_action.h"
#include "ui/core/element.h"

namespace crl::ui {

// The horizontal value slider over a floating-point range: a round thumb dragged along a track,
// keys, wheel, a reset to a default, an optional origin the fill starts from (for values that go
// both ways from zero) and an optional gradient track. Every user action is numbered; a callback
// that disables, hides, moves or destroys the slider ends the action quietly. UI thread.
class Slider : public Element {
 public:
  Slider();

  void SetValue(float v, bool notify);
  void SetNormalizedValue(float t, bool notify);
  // Stores both bounds as given (no ordering) and brings the value and the origin into them.
  void SetRange(float lo, float hi);
  void SetStep(float s);
  void SetDefaultValue(float v);
  void SetOrigin(float v);
  void SetFillOrigin(float v) { SetOrigin(v); }
  void SetTrackGradient(const Color& start, const Color& end);
  void SetGradient(const Color& start, const Color& end) { SetTrackGradient(start, end); }
  bool ResetToDefault();
  void SetValueFromPointer(float x);
  float NormalizedValue() const;
  // Reports the value as committed while the action still stands; answers whether it does.
  bool Commit(const UserAction& action);
  // The step of keys and wheel for the modifiers: the step, else a twentieth of the range; x 10
  // with Shift, then / 10 with Ctrl.
  float KeyStep(KeyMod mods) const;

  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerWheel(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnKeyDown(KeyEvent& e) override;
  bool OnContextMenu(Point point) override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void(float)> onValueChanged;
  std::function<void(float)> onValueCommitted;
  uint64_t interactionGeneration = 0;
  float minimum = 0;
  float maximum = 1;
  float value = 0;
  float dragStartValue = 0;
  float step = 0;
  float defaultValue = 0;
  float originValue = 0;
  Color gradientStart{0, 0, 0, 1};
  Color gradientEnd{0, 0, 0, 1};
  double wheelRemainder = 0;
  KeyMod wheelModifiers = 0;
  bool hasDefaultValue = false;
  bool hasOrigin = false;
  bool gradientTrack = false;
  bool dragArmed = false;

 private:
  float Clamp(float v) const;
  void Abandon();
  bool CancelDrag();
};

}  // namespace crl::ui
