#pragma once

#include <cstdint>
#include <vector>

namespace crl::ui {

// A cursor picture: premultiplied BGRA pixels (blue in the lowest byte), rows top to bottom,
// square, with the hotspot in pixels. No pixels: the kind has no shape of the program's own.
struct CursorBitmap {
  int32_t width = 0;
  int32_t height = 0;
  int32_t hotspotX = 0;
  int32_t hotspotY = 0;
  std::vector<uint32_t> pixels;
};

// The cursor of a kind at a scale (clamped to 0.5..4; the side is round(32 x scale), at least
// 16): each layer stroked 4 wide in a dark halo colour, then 2 wide in its own colour. Kinds the
// system draws (arrow, hand, text, the four resizes of the system, crosshair) give none.
CursorBitmap RenderCursorBitmap(int32_t kind, float scale);

}  // namespace crl::ui
