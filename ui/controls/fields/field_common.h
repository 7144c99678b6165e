#pragma once

#include <cstdint>

#include "ui/core/element.h"

namespace crl::ui {

// The frame of a value field (numeric or timecode): the Field part with the field's hover, press,
// focus and disabled colours.
void PaintValueFieldFrame(Renderer& renderer, const Element& field, bool pressed);

// Whole wheel notches of an event, for fields that step once per notch. Precise deltas build up
// in `remainder` (120 a notch) while the modifiers in `mask` stay the same; a plain wheel event is
// one notch of its sign. Nothing (false) for a zero delta, which also clears the remainder.
bool WheelNotches(const PointerEvent& e, KeyMod mask, double& remainder, KeyMod& modifiers,
                  int64_t& notches);

// Whether a window point lies in the element's bounds (left and top edges inclusive).
bool InBounds(const Element& element, Point p);

}  // namespace crl::ui
