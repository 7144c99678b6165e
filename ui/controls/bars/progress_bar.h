#pragma once

#include <cstdint>

#include "ui/core/element.h"
#include "ui/core/motion.h"

namespace crl::ui {

// A thin progress bar: a fill that eases up and jumps down, or an indeterminate sweep that runs
// once every 1.2 s while the bar is shown and motion is on.
class ProgressBar : public Element, public MotionTarget {
 public:
  ProgressBar() = default;

  void SetValue(float fraction);
  // A style colour token for the fill; -1 the accent colour.
  void SetFillColorRole(int32_t token);
  void SetIndeterminate(bool on);
  // Runs the sweep exactly while indeterminate, visible and with motion on.
  void UpdateAnimation();
  float ShownValue() const { return shown.running ? shown.current : value; }

  bool Advance(double seconds) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnPaint(Renderer& renderer) override;

  float value = 0;
  MotionValue shown;
  bool indeterminate = false;
  float phase = 0;
  int32_t fillColorToken = -1;
};

}  // namespace crl::ui
