#pragma once

#include <algorithm>
#include <cstdint>

#include "gpu/compositor/color_math.h"
#include "gpu/compositor/shader_blocks.h"
#include "gpu/software/pipeline.h"

namespace rhv::gfx {

namespace soft = crl::gpu::soft;

// Where the centres of a row's pixels fall in a layer's picture: its position, turn, scale and
// crop as the layer pass reads them from its block.
struct LayerPlacement {
  // Where pixel x's centre falls in the picture, and its distances to the cropped rectangle's
  // edges in output pixels, for a one-pixel soft edge.
  struct Place {
    float sx, sy, edgeX, edgeY;
  };

  explicit LayerPlacement(const LayerConstants& constants)
      : k(constants),
        width(std::max(k.sourceSize[0], 1.0f)),
        height(std::max(k.sourceSize[1], 1.0f)),
        left(k.crop[0] * width),
        top(k.crop[1] * height),
        right(width - k.crop[2] * width),
        bottom(height - k.crop[3] * height),
        scaleX(1.0f / k.inverseScale[0]),
        scaleY(1.0f / k.inverseScale[1]),
        s(k.rotationSinCos[0]),
        c(k.rotationSinCos[1]) {}

  Place At(std::int32_t x, float py) const {
    const float px = static_cast<float>(x) + 0.5f;
    const float dx = px - k.positionPx[0];
    const float dy = py - k.positionPx[1];
    const float lx = c * dx + s * dy;
    const float ly = -s * dx + c * dy;
    Place place;
    place.sx = k.anchorPx[0] + lx * k.inverseScale[0];
    place.sy = k.anchorPx[1] + ly * k.inverseScale[1];
    place.edgeX = std::min(place.sx - left, right - place.sx) * scaleX;
    place.edgeY = std::min(place.sy - top, bottom - place.sy) * scaleY;
    return place;
  }

  static float CoverageOf(const Place& place) {
    return Clamp01(std::min(place.edgeX, place.edgeY) + 0.5f);
  }

  const LayerConstants& k;
  float width, height, left, top, right, bottom, scaleX, scaleY, s, c;
};

// The pixels of a span that a layer covers: each pixel's coverage in `coverage` (span order),
// and of the covered ones, in order, the picture coordinates to read (u, v) and the pixel's
// index in the span. Returns how many are covered. Eight pixels at a time where the row kernels
// use x86-64-v3, with the bits of LayerPlacement's.
std::uint32_t PlaceLayerRow(const LayerPlacement& placement, const soft::Span& span,
                            float* coverage, float* u, float* v, std::int32_t* pixel);

// A layer's colours laid over a row with nothing but their coverage and the opacity, as the
// layer pass lays them: `colors` and `coverage` in span order (colours of uncovered pixels are
// not read). Eight pixels at a time where the row kernels use x86-64-v3, with the plain bits.
void OverCoveredRow(const Float4* colors, const float* coverage, float opacity,
                    std::uint32_t count, Float4* out);

}  // namespace rhv::gfx
