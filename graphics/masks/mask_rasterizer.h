#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/masks/mask_row_loop.h"
#include "project/records/mask.h"

namespace rhv::project {

inline constexpr std::int32_t kMaxMaskRasterSide = 16384;
inline constexpr std::int64_t kMaxMaskRasterPixels = 16777216;

// How a contour's coverage b meets the coverage a of the contours before it (both clamped to
// 0..1 first); 0 for a code outside the vocabulary.
float CombineCoverage(float a, float b, MaskCombine combine);

// The feather ramp at signed distance x (frame pixels, positive outside) for a feather width f:
// a hard edge at 0 when f is 0, else t = clamp(0.5 - x / f, 0, 1) shaped by the falloff.
double MaskFalloffShape(double x, double feather, std::int32_t falloff);

// The mask at the tick as coverage on a raster of rasterWidth × rasterHeight over a frame of
// frameWidth × frameHeight pixels, all lengths of the mask being frame pixels. Row work runs on
// the shared mask pool; the cancel callback is called from several threads. On failure the output
// is untouched and the message (when given) says why, a cancellation included.
bool RasterizeMask(const Mask& mask, std::int64_t tick, std::int32_t frameWidth,
                   std::int32_t frameHeight, std::int32_t rasterWidth, std::int32_t rasterHeight,
                   MaskRaster* out, std::string* message, const MaskCancel& cancel = {});

}  // namespace rhv::project
