#pragma once

#include <functional>

#include "ui/core/element.h"

namespace crl::ui {

// A scroll bar: content length (range), viewport length (page) and a value between 0 and
// max(range - page, 0). The views that draw and drag it build on this state.
class ScrollBar : public Element {
 public:
  // 0 a vertical bar, 1 a horizontal bar.
  explicit ScrollBar(int orientation);

  void SetRange(float content, float viewport);
  void SetValue(float value, bool notify);
  float MaxValue() const;
  void OnPaint(Renderer& renderer) override;

  int orientation = 0;
  float range = 0;
  float page = 0;
  float value = 0;
  float lineStep = 48;
  std::function<void(float)> onValueChanged;
};

// The style's scroll bar thickness.
float ScrollBarThickness();

}  // namespace crl::ui
