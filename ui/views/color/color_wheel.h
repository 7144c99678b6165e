#pragma once

#include <functional>
#include <string>

#include "ui/core/element.h"

namespace crl::ui {

// Pushes a tonal range toward a hue: a wheel for hue and strength with a luma slider beneath it
// and an optional label above. It keeps only its current values, reports every change (final
// once an edit is complete), asks its owner to reset it, and takes values from the owner
// silently.
class ColorWheel : public Element {
 public:
  explicit ColorWheel(std::u16string label);
  ~ColorWheel() override;

  // Hue wrapped into [0, 360), strength 0..100, luma -100..100; no callback.
  void SetValues(double hue, double strength, double luma);
  void SetOnChange(std::function<void(double, double, double, bool)> onChange) { onChange_ = std::move(onChange); }
  void SetOnReset(std::function<void()> onReset) { onReset_ = std::move(onReset); }
  double Hue() const { return hue_; }
  double Strength() const { return strength_; }
  double Luma() const { return luma_; }

  Rect WheelRect() const;
  Rect SliderTrackRect() const;
  Rect SliderHitRect() const;

  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnDoubleClick(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  int32_t GetCursor(Point point, KeyMod modifiers) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

 private:
  enum Drag { kNoDrag = 0, kWheelDrag = 1, kSliderDrag = 2 };

  void ApplyWheelPoint(Point point, bool final);
  void ApplySliderPoint(Point point, bool final);
  bool Cancel();
  void Changed(bool final);
  void AskReset();

  std::u16string label_;
  double hue_ = 210;
  double strength_ = 0;
  double luma_ = 0;
  int drag_ = kNoDrag;
  double pressHue_ = 0, pressStrength_ = 0, pressLuma_ = 0;
  std::function<void(double, double, double, bool)> onChange_;
  std::function<void()> onReset_;
};

}  // namespace crl::ui
