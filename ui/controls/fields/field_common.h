#pragma once

#include <cstdint>

#include "ui/controls/basic/control_style.h"
#include "ui/core/element.h"

namespace crl::ui {

// The frame of a value field (numeric or timecode): the Field part with the field's hover, press,
// focus and disabled colours.
void PaintValueFieldFrame(Renderer& renderer, const Element& field, bool pressed);

// Whether a window point lies in the element's bounds (left and top edges inclusive).
bool InBounds(const Element& element, Point p);

}  // namespace crl::ui
