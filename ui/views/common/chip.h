#pragma once

#include <string_view>

#include "platform/colors/color.h"
#include "ui/render/renderer.h"

namespace crl::ui {

// The width of a chip holding `text`: the text (bold, at `size`, the small size when not
// positive) and the chip's padding on both sides.
float MeasureChipWidth(std::u16string_view text, float size, bool literal);

// A badge cell: the sunken fill with a divider line along its bottom, and with `stripe` a bar of
// the chip colour at its left and the text in the primary colour, else the text in the chip
// colour (a colour of alpha 0.01 or less means the muted one). Nothing for an empty rectangle.
void DrawChip(Renderer& renderer, const Rect& rect, std::u16string_view text, const Color& color,
              bool bold, int32_t horizontal, float size, bool stripe, bool literal);

}  // namespace crl::ui
