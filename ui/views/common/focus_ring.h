#pragma once

#include "ui/geometry/geometry.h"
#include "ui/render/renderer.h"

namespace crl::ui {

// The keyboard focus ring of a view: the chrome painter's focus part over `area` inset by half a
// unit, in the focus ring colour at half strength and the style's ring width, square cornered.
void PaintFocusRing(Renderer& renderer, const Rect& area);

}  // namespace crl::ui
