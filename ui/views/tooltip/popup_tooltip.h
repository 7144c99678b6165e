#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/core/element.h"

namespace crl::ui {

// The content of every tooltip window: a framed box with the text wrapped into lines and, when
// asked, a small picture at its left (a preview of what a button does). The text arrives
// translated; it is also the accessible name.
class PopupTooltip : public Element {
 public:
  PopupTooltip(std::u16string text, int32_t imageId);
  ~PopupTooltip() override;

  // The text broken into lines at the small font size, 360 units wide, less the picture's room
  // (never below 96 units) when there is one.
  std::vector<std::u16string> WrapLines() const;
  const std::u16string& Text() const { return text_; }

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

 private:
  // The picture's side, 0 without one.
  float PictureSide() const;

  std::u16string text_;
  int32_t imageId_ = 0;
};

}  // namespace crl::ui
