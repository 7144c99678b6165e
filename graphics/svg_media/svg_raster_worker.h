#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "graphics/svg_media/raster_frame.h"
#include "graphics/svg_media/svg_import.h"

namespace rhv::media {

inline constexpr std::int32_t kMaxSvgRasterSide = 8192;
// Output pixel count from which a raster is split into bands on the shared pool.
inline constexpr std::int64_t kSvgBandPixels = 524288;
inline constexpr std::int32_t kMaxSvgBands = 8;

// The band count of a raster: the hardware thread count clamped to 1..8 from 524288 pixels on,
// else 1.
std::int32_t SvgBandCount(std::int32_t width, std::int32_t height, std::int32_t hardwareThreads);

// The hardware thread count bands are planned for: the machine's, unless a test set another
// (0 returns to the machine's).
std::int32_t SvgRasterHardwareThreads();
void SetSvgRasterHardwareThreadsForTesting(std::int32_t threads);

// The inspected picture as premultiplied BGRA at the requested size (0 or less: the picture's own
// size rounded, at least 1; at most 8192 either way), scaled by width alone so that a height off
// the aspect ratio leaves transparent rows or cuts the picture at the bottom. Large rasters are
// drawn in row bands on the process's shared pool. The inspection's picture is freed.
RasterFrame RasterizeSvg(SvgInspection inspection, std::int32_t width, std::int32_t height);
RasterFrame RasterizeSvgText(std::string text, std::int32_t width, std::int32_t height);
RasterFrame RasterizeSvgFile(std::u16string_view path, std::int32_t width, std::int32_t height);

}  // namespace rhv::media
