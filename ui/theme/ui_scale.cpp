#include "ui/theme/ui_scale.h"

#include <cmath>

#include "ui/theme/style.h"

namespace crl::ui {
namespace {

struct ScaleState {
  float scale = 1;
  bool animations = true;
  bool gutters = true;
  bool bareStrip = false;
};

ScaleState& State() {
  static ScaleState state;
  return state;
}

}  // namespace

float UiScale() {
  return State().scale;
}

void SetUiScale(float scale) {
  // NaN fails the comparison and becomes 2, like any value of 2 or more.
  float s = scale < 2.0f ? scale : 2.0f;
  if (s < 0.75f) s = 0.75f;
  State().scale = s;
  RescaleLiveStyle(s);
}

std::u16string FormatScaleLabel(float scale) {
  const float x = scale * 100.0f + 0.5f;
  const long long n = std::isfinite(x) ? static_cast<long long>(x) : 0;
  std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end()) + u"%";
}

bool AnimationsEnabled() {
  return State().animations;
}
void SetAnimationsEnabled(bool on) {
  State().animations = on;
}
bool DockGuttersEnabled() {
  return State().gutters;
}
void SetDockGutters(bool on) {
  State().gutters = on;
}
bool BareDockTabStripSetting() {
  return State().bareStrip;
}
void SetBareDockTabStrip(bool on) {
  State().bareStrip = on;
}

}  // namespace crl::ui
