#pragma once

#include <optional>

#include "ui/core/ui_records.h"
#include "ui/geometry/geometry.h"

namespace crl::ui {

// The record behind scrubbing a value by dragging sideways: whether a press armed a drag,
// whether the pointer has since moved far enough (more than 3 x UI scale, sideways only), where
// the press was and what the value was then. The owner captures, reports and paints.
struct ValueDrag {
  bool dragArmed = false;
  bool dragging = false;
  Point pressPoint;
  double dragStartValue = 0;

  void Begin(double startValue, Point press);
  // Disarms; answers the value to restore.
  double Cancel();
  // Disarms; true when the press became a drag.
  bool Finish();

  // The scrubbed value for the pointer: (x - press x) x max(step, 0) x factor from the start
  // value, limited to the bounds (either order); factor 10 with Shift, else 0.1 with Ctrl.
  // Nothing while not armed or before the threshold is passed.
  std::optional<double> Update(Point pointer, KeyMod mods, double step, double boundA,
                               double boundB);
  // Update, snapped to the detent within 4 x UI scale x step x factor unless Alt is held.
  std::optional<double> UpdateWithDetent(Point pointer, KeyMod mods, double step, double boundA,
                                         double boundB, std::optional<double> detent);
  // start x e^(dx x step x factor); Update's value when the lower bound, the start value or the
  // step is not positive.
  std::optional<double> UpdateExponential(Point pointer, KeyMod mods, double step, double boundA,
                                          double boundB);

 private:
  bool PassThreshold(Point pointer);
};

// The modifier factor of stepping and scrubbing: 10 with Shift, else 0.1 with Ctrl, else 1.
double ModifierFactor(KeyMod mods);

using ScrubDrag = ValueDrag;

}  // namespace crl::ui
