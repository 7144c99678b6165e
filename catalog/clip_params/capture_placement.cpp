#include "catalog/clip_params/capture_placement.h"

#include <algorithm>
#include <cmath>

namespace rhv::app {
namespace {

float Finite(float value, float fallback) {
  return std::isfinite(value) ? value : fallback;
}

// Keeps the sum of two opposite crops at or below the limit, shrinking both in proportion.
void LimitPair(float& a, float& b) {
  constexpr float kMaxPair = 0.9f;
  const float sum = a + b;
  if (sum > kMaxPair) {
    const float factor = kMaxPair / sum;
    a *= factor;
    b *= factor;
  }
}

}  // namespace

CapturePlacement NormalizeCapturePlacement(const CapturePlacement& placement) {
  CapturePlacement out = placement;
  if (out.scaleMode != kCaptureFill && out.scaleMode != kCaptureStretch)
    out.scaleMode = kCaptureFit;
  out.boxWidth = std::clamp(Finite(out.boxWidth, 1.0f), 0.05f, 1.0f);
  out.boxHeight = std::clamp(Finite(out.boxHeight, 1.0f), 0.05f, 1.0f);
  out.boxX = std::clamp(Finite(out.boxX, 0.0f), 0.0f, 1.0f - out.boxWidth);
  out.boxY = std::clamp(Finite(out.boxY, 0.0f), 0.0f, 1.0f - out.boxHeight);
  for (float* crop : {&out.cropLeft, &out.cropTop, &out.cropRight, &out.cropBottom})
    *crop = std::clamp(Finite(*crop, 0.0f), 0.0f, 0.9f);
  LimitPair(out.cropLeft, out.cropRight);
  LimitPair(out.cropTop, out.cropBottom);
  return out;
}

}  // namespace rhv::app

namespace rhv::project {

ScaleMode ScaleModeFromCaptureFit(std::int32_t captureMode) {
  if (captureMode == app::kCaptureFill) return ScaleMode::AspectFill;
  if (captureMode == app::kCaptureStretch) return ScaleMode::Stretch;
  return ScaleMode::AspectFit;
}

std::int32_t CaptureFitFromScaleMode(ScaleMode mode) {
  if (mode == ScaleMode::Stretch) return app::kCaptureStretch;
  if (mode == ScaleMode::AspectFill) return app::kCaptureFill;
  return app::kCaptureFit;
}

void ApplyCapturePlacement(Clip& clip, const app::CapturePlacement& placement,
                           std::int32_t frameWidth, std::int32_t frameHeight,
                           std::int32_t sourceWidth, std::int32_t sourceHeight) {
  const app::CapturePlacement p = app::NormalizeCapturePlacement(placement);
  const double cropLeft = p.cropLeft;
  const double cropTop = p.cropTop;
  const double cropRight = p.cropRight;
  const double cropBottom = p.cropBottom;
  clip.crop.left = Curve(cropLeft * 100.0);
  clip.crop.top = Curve(cropTop * 100.0);
  clip.crop.right = Curve(cropRight * 100.0);
  clip.crop.bottom = Curve(cropBottom * 100.0);

  const std::int32_t w = std::max(frameWidth, 1);
  const std::int32_t h = std::max(frameHeight, 1);
  const double sw = std::max(sourceWidth, 1);
  const double sh = std::max(sourceHeight, 1);
  const double boxW = std::max(static_cast<double>(p.boxWidth) * w, 1.0);
  const double boxH = std::max(static_cast<double>(p.boxHeight) * h, 1.0);

  Motion& motion = clip.motion;
  motion.positionX = Curve(static_cast<double>(p.boxX) * w + boxW / 2.0);
  motion.positionY = Curve(static_cast<double>(p.boxY) * h + boxH / 2.0);
  motion.positionSpatial.clear();

  // The pivot sits on the centre of what the crop leaves of the source, so scaling about it
  // keeps the visible part centred in the box.
  const double visibleW = 1.0 - cropLeft - cropRight;
  const double visibleH = 1.0 - cropTop - cropBottom;
  motion.anchorX = Curve((visibleW / 2.0 + cropLeft) * sw);
  motion.anchorY = Curve((visibleH / 2.0 + cropTop) * sh);

  constexpr float kEdge = 0.0001f;
  const bool wholeFrame = p.boxX <= kEdge && p.boxY <= kEdge && p.boxWidth >= 0.999f &&
                          p.boxHeight >= 0.999f && p.cropLeft <= kEdge && p.cropTop <= kEdge &&
                          p.cropRight <= kEdge && p.cropBottom <= kEdge;
  if (wholeFrame) {
    motion.scaleMode = ScaleModeFromCaptureFit(p.scaleMode);
    motion.Reset(w, h);
    motion.scale = Curve(100.0);
    motion.scaleWidth = Curve(100.0);
    motion.uniformScale = true;
    return;
  }

  motion.scaleMode = ScaleMode::None;
  const double a = boxW / std::max(visibleW * sw, 1.0);
  const double b = boxH / std::max(visibleH * sh, 1.0);
  double horizontal = a;
  double vertical = b;
  if (p.scaleMode == app::kCaptureFit) {
    horizontal = vertical = std::min(a, b);
  } else if (p.scaleMode == app::kCaptureFill) {
    horizontal = vertical = std::max(a, b);
  }
  motion.scale = Curve(vertical * 100.0);
  motion.scaleWidth = Curve(horizontal * 100.0);
  motion.uniformScale = p.scaleMode != app::kCaptureStretch;
}

}  // namespace rhv::project
