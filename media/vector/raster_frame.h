#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "graphics/svg_media/raster_frame.h"
#include "media/filmstrips/vector_filmstrip.h"
#include "media/video/video_frame.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// A rendered picture as a decoded frame of the item: time 0, one frame at the item's rate (1/25 s
// when it has none), CPU BGRA sharing the raster's pixels, shown at the item's size when it has
// one, in full-range RGB with sRGB transfer and BT.709 primaries.
VideoFrame MakeRasterFrame(const VectorRaster& raster, const rhv::project::MediaItem& item);

// The raster as the item's frame [start, start + duration), or nothing with the render's error
// in `error` when it failed.
std::optional<VideoFrame> RasterFrameAt(const VectorRaster& raster,
                                        const rhv::project::MediaItem& item, std::int64_t start,
                                        std::int64_t duration, std::string* error);

// The vector layer's raster in the form the filmstrip builders and decoders take.
VectorRaster ToVectorRaster(RasterFrame frame);

// One frame at the item's rate, or 1/25 s when it has none.
std::int64_t ItemFrameStep(const rhv::project::MediaItem& item);

}  // namespace rhv::media
