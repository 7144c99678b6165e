#include "ui/window/tooltip_element.h"

#include <algorithm>
#include <cmath>

#include "ui/render/renderer.h"
#include "ui/theme/style.h"

namespace crl::ui {

TooltipElement::TooltipElement(std::u16string t, int32_t k) : text(std::move(t)), kind(k) {
  backgroundToken = style_token::surface;
  borderColorToken = style_token::border;
  borderWidthToken = style_token::borderWidth;
  SetAutomationId(u"Tooltip");
}

Size TooltipElement::OnMeasure(const SizeConstraints& c) {
  const Style& s = CurrentStyle();
  const float pad = s.spaceM;
  const float charWidth = s.smallFontSize * 0.55f;
  const float lineHeight = s.smallFontSize * 1.35f;
  const float maxText = std::max(std::min(c.maxWidth, 640.0f) - 2 * pad, charWidth);
  const float natural = static_cast<float>(text.size()) * charWidth;
  const float width = std::min(natural, maxText);
  const float lines = std::max(1.0f, std::ceil(natural / std::max(width, 1.0f)));
  return {width + 2 * pad, lines * lineHeight + 2 * pad};
}

void TooltipElement::OnPaint(Renderer& r) {
  const float pad = CurrentStyle().spaceM;
  r.DrawText(text, {bounds.x + pad, bounds.y + pad, std::max(bounds.width - 2 * pad, 0.0f),
                    std::max(bounds.height - 2 * pad, 0.0f)},
             CurrentStyle().text, CurrentStyle().smallFontSize, false, 0, 0, false, 0, false, true);
}

}  // namespace crl::ui
