#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ui/geometry/geometry.h"

namespace crl::ui {

// One layer of a cursor shape: a 24-unit SVG line icon fitted into `box` (cursor units, the
// whole cursor being 32 by 32) and stroked in `color` (0xAARRGGBB; an alpha byte of 0 is drawn
// opaque).
struct CursorLayer {
  std::string_view svg;  // empty in an unused layer
  Rect box;
  uint32_t color = 0;
};

struct CursorTemplate {
  std::array<CursorLayer, 2> layers{};
  int32_t layerCount = 0;  // 0: the kind has no shape
  Point hotspot{16, 16};   // cursor units
};

// The shapes the program makes cursors of (every editing cursor and the two diagonal resizes);
// the others use the system's cursors.
CursorTemplate CustomCursorTemplate(int32_t kind);
// The shapes drawn for the large pointer: the custom ones plus the arrow, hand, text beam,
// horizontal and vertical resizes and crosshair, none for no cursor, hidden and 30.
CursorTemplate DrawnCursorTemplate(int32_t kind);

}  // namespace crl::ui
