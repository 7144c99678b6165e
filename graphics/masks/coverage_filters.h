#pragma once

#include <cstdint>
#include <vector>

#include "graphics/masks/mask_row_loop.h"

namespace rhv::project {

// Filters over raster-sized coverage buffers (row-major floats, 0 to 1) that measure in frame
// pixels although they run on the raster grid. Both spread their rows and column blocks over the
// mask pool and answer false only when cancelled.

// Three box passes of the blur size (frame pixels), each horizontal then vertical, over the
// region x0 <= x < x1, y0 <= y < y1 (widened for the later passes). Samples beyond the raster
// count as 0, so coverage fades toward its border. The scratch buffer's content is not kept.
bool BoxBlurCoverage(std::vector<float>& data, std::vector<float>& scratch, std::int32_t width,
                     std::int32_t height, double frameWidth, double frameHeight, double blur,
                     std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                     const MaskCancel& cancel);

// Squared frame-pixel distances from every pixel to the nearest seed plus that seed's start:
// toward covered pixels (coverage above 0 seeds, at distance 0 from 0.5 up) or toward uncovered
// ones (coverage below 1 seeds, at distance 0 up to 0.5). sqrt(toward covered) minus
// sqrt(toward uncovered) is a signed distance to the edge, positive outside.
bool DistanceField(const std::vector<float>& coverage, std::int32_t width, std::int32_t height,
                   double scaleX, double scaleY, bool towardCovered, std::vector<float>& out,
                   const MaskCancel& cancel);

// The lower envelope of parabolas (Felzenszwalb and Huttenlocher): out[q] = the smallest
// in[p] + spacing² (q - p)², in linear time. `envelope` holds count indices and `boundaries` one
// more than that.
void DistanceTransform1D(const float* in, float* out, std::int32_t count, double spacing,
                         std::int32_t* envelope, double* boundaries);

}  // namespace rhv::project
