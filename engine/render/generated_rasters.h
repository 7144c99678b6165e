#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/plans/program_frame_plan.h"
#include "graphics/renderer/graphic_renderer.h"
#include "project/records/caption_word_timing.h"
#include "project/records/graphic_definition.h"
#include "project/titles/title_text.h"

// Titles and graphic packages have no media to decode: the renderer makes their surfaces and
// keeps each per clip under a key of everything visible in it, so a held title costs one raster.
namespace rhv::engine {

// A graphic render kept between frames under a key of its content.
struct GraphicRasterEntry {
  std::uint64_t key = 0;
  std::uint64_t lastUse = 0;
  rhv::gfx::GraphicSurface surface;
  std::uint64_t bytes = 0;
};
using GraphicRasterCache = std::map<std::uint64_t, GraphicRasterEntry>;

// What a BGRA surface of that size holds; 0 when a side is not positive.
inline std::uint64_t SurfaceBytes(std::int32_t width, std::int32_t height) {
  return width > 0 && height > 0 ? static_cast<std::uint64_t>(width) * height * 4 : 0;
}

// A copy of the title fitted from one frame size to another (sides below 1 count as 1):
// horizontal lengths follow the width ratio, vertical ones the height ratio, and the font and
// every length that is both ways at once the smaller of the two.
rhv::project::TitleText ScaleTitleText(const rhv::project::TitleText& text,
                                       std::int32_t fromWidth, std::int32_t fromHeight,
                                       std::int32_t toWidth, std::int32_t toHeight);

// The content key of a title raster: the text shown at `time`, its font (with the font
// generations, so new fonts draw again), the raster size, every style value and the per-unit
// runs at that time.
std::uint64_t TitleKey(const rhv::project::TitleText& text, std::int32_t width,
                       std::int32_t height, std::int64_t time, std::int64_t duration,
                       const rhv::project::CaptionWordTiming* words);

// The content key of a graphic render: the package's source and id, the font generation, the
// raster size, the document revision, the exact flag, the time and the media of every slot.
std::uint64_t GraphicKey(const rhv::project::GraphicDefinition& definition,
                         const rhv::project::GraphicInstance& instance, std::int32_t width,
                         std::int32_t height, std::int64_t time,
                         const std::vector<GraphicSlotSource>& slots, bool exact,
                         std::uint64_t revision);

// The two switches of a graphic render: full quality (CPU shapes) for exact jobs and, outside
// playback, for every package but Lottie ones; Lottie packages take the fast path unless exact.
struct GraphicRenderQuality {
  bool quality = false;
  bool lottie = false;
};
GraphicRenderQuality ChooseGraphicQuality(const rhv::project::GraphicDefinition& definition,
                                          bool exact, bool playing);

// The offset of the repeated copy of a marquee title: one frame (or, for a layer lifted out of
// a nested sequence, one nested frame as placed) against the marquee's direction.
std::array<float, 2> MarqueeRepeatOffset(const ProgramLayer& layer, std::int32_t outputWidth,
                                         std::int32_t outputHeight, std::int32_t canvasWidth,
                                         std::int32_t canvasHeight);

// Where a media slate is drawn: over the media's area (the canvas when the media has no size),
// rasterised no larger than the output and scaled up by the layer's motion to cover the area.
struct SlateRaster {
  std::int32_t areaWidth = 1;
  std::int32_t areaHeight = 1;
  double scale = 1.0;  // raster size / area size, at most 1
  std::int32_t width = 1;
  std::int32_t height = 1;
};
SlateRaster MediaSlateRaster(std::int32_t mediaWidth, std::int32_t mediaHeight,
                             std::int32_t canvasWidth, std::int32_t canvasHeight,
                             std::int32_t outputWidth, std::int32_t outputHeight);

// The layer that carries a slate's raster: the plan layer without its effects, its anchor moved
// into raster pixels and, for a raster smaller than the area, its scale enlarged to make up for
// it (all as constants at the clip time).
ProgramLayer MediaSlateLayer(const ProgramLayer& layer, const SlateRaster& raster,
                             std::int32_t canvasWidth, std::int32_t canvasHeight,
                             std::int64_t planTime);

// The slate recorded for a graphic that its renderer refused.
MediaSlate MakeGraphicUnavailableSlate(const ProgramFramePlan& plan, const ProgramLayer& layer,
                                       const rhv::project::GraphicDefinition& definition,
                                       const std::string& detail);

}  // namespace rhv::engine
