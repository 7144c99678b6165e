#pragma once

#include <cstdint>
#include <functional>

#include "ui/core/element.h"

namespace crl::ui {

// The seven numbers of a parametric tone curve.
struct ToneCurveValues {
  double contrast = 0;        // -99..99: slope around the pivot
  double pivot = 43.5;        // 5..95: input percent contrast turns around
  double fade = 0;            // 0..100: lifts black, lowers white
  double shadows = 0;         // -100..100
  double highlights = 0;      // -100..100
  double shoulderStart = 45;  // 10..100: output percent where highlights begin to compress
  double shoulder = 0;        // 0..100: strength of that compression
  friend bool operator==(const ToneCurveValues&, const ToneCurveValues&) = default;
};

// Shows a tone curve and lets the user shape it by dragging five points up and down (fade,
// shadows, contrast, highlights, shoulder), or by picking one with Left and Right and moving it
// with Up and Down. It keeps only its values: changes are reported as drafts and finals, resets
// are requested, and values from the owner are taken silently.
class ToneCurve : public Element {
 public:
  ToneCurve();
  ~ToneCurve() override;

  // Every field clamped to its range; no callback.
  void SetValues(const ToneCurveValues& values);
  const ToneCurveValues& Values() const { return values_; }
  void SetOnChange(std::function<void(const ToneCurveValues&, bool)> onChange) { onChange_ = std::move(onChange); }
  void SetOnReset(std::function<void()> onReset) { onReset_ = std::move(onReset); }
  // The output level (0..1) of an input level.
  double Evaluate(double x) const;
  int32_t SelectedPoint() const { return selected_; }
  Rect PlotRect() const;
  // Where the curve point over input level x is drawn.
  Point PlotPoint(double x) const;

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
  int32_t NearestPoint(Point point) const;
  void AdjustPoint(int32_t index, double delta, bool final);
  void DragTo(Point point, bool final);
  bool Cancel();

  ToneCurveValues values_;
  ToneCurveValues pressValues_;
  Point pressPoint_;
  int32_t selected_ = 2;
  bool dragging_ = false;
  std::function<void(const ToneCurveValues&, bool)> onChange_;
  std::function<void()> onReset_;
};

}  // namespace crl::ui
