#pragma once

#include <string>

#include "ui/core/element.h"

namespace crl::ui {

// The content of a tooltip popup: the translated text on a raised surface, wrapped to at most
// 640 DIPs wide.
class TooltipElement : public Element {
 public:
  TooltipElement(std::u16string text, int32_t kind);
  Size OnMeasure(const SizeConstraints& c) override;
  void OnPaint(Renderer& renderer) override;

  std::u16string text;
  int32_t kind = 0;
};

}  // namespace crl::ui
