#pragma once

#include <cstdint>
#include <string_view>

#include "platform/colors/color.h"
#include "ui/geometry/geometry.h"
#include "ui/raster/raster_canvas.h"
#include "ui/render/renderer.h"

namespace crl::ui {

// An ornament: a decoration drawn from shapes into a rectangle. Softness 0 is sharp; as it rises
// to 1 the painter draws fewer details and coarser gradients (the picture is about to be
// blurred). Every ornament exists for both targets with the same geometry.
using OrnamentPainter = void (*)(Renderer&, const Rect&, float);
using RasterOrnamentPainter = void (*)(RasterCanvas&, const Rect&, float);

// The painter of a decoration that has one of its own ("prism", "rainbow-arc", "emo-hearts",
// "machi-storm" ...), or null. Palette variants are found by FindDecorationPainter.
OrnamentPainter OwnOrnamentPainter(std::string_view id);
RasterOrnamentPainter OwnRasterOrnamentPainter(std::string_view id);
// The painters of the palette variants: "mist", "glow" or "field" (null for anything else). They
// read the calling thread's decoration palette.
OrnamentPainter PaletteOrnamentPainter(std::string_view suffix);
RasterOrnamentPainter PaletteRasterOrnamentPainter(std::string_view suffix);

// The calling thread's decoration palette: gradient top and bottom, secondary and accent.
struct DecorationPalette {
  Color base, deep, secondary, accent;
};
const DecorationPalette& CurrentDecorationPalette();
// Loads a theme's palette for the calling thread; false (palette unchanged) for a theme without
// one.
bool SetDecorationPalette(std::string_view themeId);

// The six rainbow colours, any index wrapping around.
Color RainbowColor(int32_t index);

}  // namespace crl::ui
