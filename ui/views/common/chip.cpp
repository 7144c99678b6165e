#include "ui/views/common/chip.h"

#include <algorithm>

#include "ui/core/element.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr float kChipPadding = 5;

}  // namespace

float MeasureChipWidth(std::u16string_view text, float size, bool literal) {
  if (size <= 0) size = CurrentStyle().smallFontSize;
  return MeasureTextCached(text, size, true, kUnbounded, kTextInterface, !literal, false).width +
         2 * kChipPadding * UiScale();
}

void DrawChip(Renderer& renderer, const Rect& r, std::u16string_view text, const Color& color,
              bool bold, int32_t horizontal, float size, bool stripe, bool literal) {
  if (r.width <= 0 || r.height <= 0) return;
  const Style& s = CurrentStyle();
  const float scale = UiScale();
  const Color chip = color.a <= 0.01f ? s.textMuted : color;
  renderer.FillRect(r, s.inputFill);
  float inset = kChipPadding * scale;
  if (stripe) {
    const float width = std::max(std::min(0.14f * r.height, 4 * scale), 2 * scale);
    renderer.FillRect({r.x, r.y, width, r.height}, chip);
    inset += width;
  }
  renderer.DrawLine({r.x, r.y + r.height - scale}, {r.x + r.width, r.y + r.height - scale},
                    s.separator, scale);
  renderer.DrawText(text,
                    {r.x + inset, r.y, std::max(r.width - inset - kChipPadding * scale, 0.0f),
                     r.height},
                    stripe ? s.text : chip, size > 0 ? size : s.smallFontSize, bold, horizontal,
                    kAlignMiddle, false, kTextInterface, false, literal);
}

}  // namespace crl::ui
