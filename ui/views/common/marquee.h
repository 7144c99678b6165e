#pragma once

#include "ui/geometry/geometry.h"
#include "ui/render/renderer.h"

namespace crl::ui {

// A rubber band: the accent at alpha 0.12 with a solid and a moving dashed outline (the dashes
// step with the steady clock's milliseconds modulo 16). Nothing for an empty rectangle.
void DrawMarquee(Renderer& renderer, const Rect& rect);

}  // namespace crl::ui
