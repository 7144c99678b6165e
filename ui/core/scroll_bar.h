#pragma once

#include <functional>

#include "ui/core/element.h"
#include "ui/core/motion.h"

namespace crl::ui {

// The framework's one scroll bar: content length (range), viewport length (page) and a value, a
// distance in window units that the owner applies to its content, always within
// 0..max(range - page, 0). It takes pointer, wheel and keys itself, repeats a held arrow button
// through the animation clock, and paints every piece through the theme's chrome painter, so the
// retro themes give it arrow buttons and a square thumb.
class ScrollBar : public Element, public MotionTarget {
 public:
  // 0 a vertical bar, 1 a horizontal bar.
  explicit ScrollBar(int orientation);
  ~ScrollBar() override;

  // Both are kept at 0 or more; the value is brought back into range without notification.
  void SetRange(float content, float viewport);
  // The value clamped into range; `notify` calls onValueChanged when it changed.
  void SetValue(float value, bool notify);
  void ScrollBy(float delta, bool notify) { SetValue(value + delta, notify); }
  // Moves by direction x max(page, 1).
  void PageBy(float direction, bool notify);
  float MaxValue() const;
  // range > page + 0.5: anything less handles no input and paints no thumb.
  bool IsScrollable() const;

  // Geometry in window units: an arrow button (-1 start, +1 end; empty without arrow buttons),
  // the track length between the arrows and the thumb (empty when it cannot scroll).
  Rect ArrowRect(int direction) const;
  float TrackLength() const;
  Rect ThumbRect() const;
  bool Dragging() const { return dragging_; }
  int PressedArrow() const { return pressedArrow_; }

  bool Advance(double seconds) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerWheel(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnKeyDown(KeyEvent& e) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void(float)> onValueChanged;
  int orientation = 0;
  float range = 0;
  float page = 0;
  float value = 0;
  float lineStep = 24;

 private:
  // Enabled along its parents and scrollable.
  bool IsActive() const;
  // The common rule of every user change: clamp, store, repaint, notify.
  void ApplyValue(float value);
  void ReleaseArrow();
  bool CancelDrag();
  float AlongAxis(Point p) const { return orientation == 0 ? p.y : p.x; }

  bool dragging_ = false;
  float grabOffset_ = 0;
  float dragStartValue_ = 0;
  int pressedArrow_ = 0;
  bool pressedArrowHot_ = false;
  double repeatElapsed_ = 0;
  double nextRepeatAt_ = 0;
};

// The style's scroll bar thickness, for owners that reserve room before laying a bar out.
float ScrollBarThickness();

}  // namespace crl::ui
