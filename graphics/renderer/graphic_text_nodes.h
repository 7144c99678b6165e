#pragma once

#include <cstdint>
#include <vector>

#include "graphics/model/graphic_instance_values.h"
#include "graphics/scene/graphic_scene.h"
#include "graphics/titles/title_rasterizer.h"

namespace rhv::gfx {

// Where a title raster's glyphs can reach in the output, with room for outline and shadow.
struct TitleInkCrop {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool valid = false;
};

// Everything of a title request but its runs, the registry generation it was made under, and its
// single run: two equal keys draw the same raster.
struct TextRasterKey {
  TitleRenderRequest request;  // with its runs cleared
  std::uint64_t registryGeneration = 0;
  TitleTreatmentRun run;
  friend bool operator==(const TextRasterKey&, const TextRasterKey&) = default;
};

struct TextRasterEntry {
  TextRasterKey key;
  TitleSurface surface;
  float cropX = 0.0f, cropY = 0.0f;  // where the raster's top-left lies in the request's space
  float inkX = 0.0f, inkY = 0.0f;    // the middle of its ink, in raster pixels
  std::uint64_t cost = 0;
};

// Text rasters of animated runs, in use order with the oldest first: 64 entries and 48 MiB.
struct TextRasterCache {
  std::vector<TextRasterEntry> entries;
  std::uint64_t total = 0;
};

// The title request of a text node: its font scaled by the canvas fit, its box centred on the
// node's origin in output pixels, the first drop shadow or glow as the title's shadow, and its
// unit program's states (or one still run) carrying the node's rotation, scale and skew.
TitleRenderRequest MakeGraphicTitleRequest(const rhv::project::GraphicDefinition& definition,
                                           const rhv::project::GraphicNode& node,
                                           const rhv::project::GraphicFontAsset& font, bool builtIn,
                                           std::int64_t time, const GraphicAffine& world,
                                           const rhv::project::GraphicCanvasFit& fit,
                                           std::int32_t outputWidth, std::int32_t outputHeight);
TitleInkCrop CropTitleToInk(TitleRasterizer& rasterizer, const TitleRenderRequest& request,
                            std::int32_t width, std::int32_t height);
bool IsAnimatedRun(const TitleTreatmentRun& run);
// Rasterises a request of one run, from the cache unless noTextCache; false with the reason in
// the rasteriser's last error.
bool RasterizeTextRun(TitleRasterizer& rasterizer, TextRasterCache& cache, TitleRenderRequest request,
                      bool noTextCache, TextRasterEntry& entry);

}  // namespace rhv::gfx
