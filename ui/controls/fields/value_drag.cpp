#include "ui/controls/fields/value_drag.h"

#include <algorithm>
#include <cmath>

#include "ui/theme/ui_scale.h"

namespace crl::ui {

double ModifierFactor(KeyMod mods) {
  if (mods & kModShift) return 10;
  if (mods & kModCtrl) return 0.1;
  return 1;
}

void ValueDrag::Begin(double startValue, Point press) {
  dragArmed = true;
  dragging = false;
  pressPoint = press;
  dragStartValue = startValue;
}

double ValueDrag::Cancel() {
  dragArmed = dragging = false;
  return dragStartValue;
}

bool ValueDrag::Finish() {
  const bool dragged = dragArmed && dragging;
  dragArmed = dragging = false;
  return dragged;
}

bool ValueDrag::PassThreshold(Point pointer) {
  if (!dragArmed) return false;
  if (dragging) return true;
  const float threshold = 3 * UiScale();
  const float dx = pointer.x - pressPoint.x;
  if (dx * dx <= threshold * threshold) return false;
  dragging = true;
  return true;
}

std::optional<double> ValueDrag::Update(Point pointer, KeyMod mods, double step, double a,
                                        double b) {
  if (!PassThreshold(pointer)) return std::nullopt;
  const double lo = std::min(a, b), hi = std::max(a, b);
  const float dx = pointer.x - pressPoint.x;
  const double v = static_cast<double>(dx) * std::max(step, 0.0) * ModifierFactor(mods) +
                   dragStartValue;
  if (v > hi) return hi;
  if (v < lo) return lo;
  return v;
}

std::optional<double> ValueDrag::UpdateWithDetent(Point pointer, KeyMod mods, double step,
                                                  double a, double b,
                                                  std::optional<double> detent) {
  std::optional<double> v = Update(pointer, mods, step, a, b);
  if (!v || !detent || (mods & kModAlt)) return v;
  const double lo = std::min(a, b), hi = std::max(a, b);
  if (*detent < lo || *detent > hi) return v;
  const double window =
      static_cast<double>(4 * UiScale()) * std::max(step, 0.0) * ModifierFactor(mods);
  if (std::fabs(*v - *detent) <= window) return *detent;
  return v;
}

std::optional<double> ValueDrag::UpdateExponential(Point pointer, KeyMod mods, double step,
                                                   double a, double b) {
  const double lo = std::min(a, b), hi = std::max(a, b);
  if (lo <= 0 || dragStartValue <= 0 || step <= 0) return Update(pointer, mods, step, a, b);
  if (!PassThreshold(pointer)) return std::nullopt;
  const double dx = pointer.x - pressPoint.x;
  const double v = dragStartValue * std::exp(dx * step * ModifierFactor(mods));
  return std::clamp(v, lo, hi);
}

}  // namespace crl::ui
