#pragma once

#include <string_view>

#include "platform/colors/color.h"
#include "ui/decorations/decoration_catalog.h"
#include "ui/decorations/ornament_painters.h"
#include "ui/geometry/geometry.h"
#include "ui/render/renderer.h"

namespace crl::ui {

// Paints a decoration clipped to the rectangle at a blur in DIPs: the theme background for none,
// else its photograph cover-fitted and cross-faded toward the pre-blurred copy, else its
// ornament, drawn directly or, for a real blur, through a small blurred canvas.
void PaintDecoration(Renderer& renderer, const Rect& rect, std::string_view id, float blur);
// The row's photograph; false when it has none or it cannot be loaded.
bool DrawWallpaperImage(Renderer& renderer, const Rect& rect, const DecorationInfo& row,
                        float blur);
// An ornament through the calling thread's canvas cache; false when it cannot (no ornament, or
// a rectangle under 8 DIPs on a side).
bool PaintBlurredDecoration(Renderer& renderer, const Rect& rect, std::string_view id, float blur);

// The ornament of an id for each target (aliases applied; palette variants load the calling
// thread's decoration palette), or null.
OrnamentPainter FindDecorationPainter(std::string_view id);
RasterOrnamentPainter FindDecorationRasterPainter(std::string_view id);
// "mist", "glow", "field" or empty.
std::string_view DecorationVariantSuffix(std::string_view id);

// The canvas behind blurred ornaments, for tests: its size and how often it was painted and
// blurred on this thread.
struct DecorationCanvasInfo {
  int32_t width = 0, height = 0;
  uint64_t paints = 0, blurs = 0;
  float blurRadius = -1;
};
DecorationCanvasInfo CurrentDecorationCanvas();

// A bar's background as glass: the decoration behind it (laid out over `wallpaperRect`, the
// area the wallpaper spans) with the panel blur, the bar colour made translucent and a frost
// veil. False when chrome glass is not in force, so the caller paints its plain background.
bool PaintChromeGlass(Renderer& renderer, const Rect& wallpaperRect, const Rect& rect,
                      const Color& fill);

}  // namespace crl::ui
