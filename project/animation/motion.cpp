#include "project/animation/motion.h"

#include <algorithm>

namespace rhv::project {
namespace {

double Half(std::int32_t size) {
  return static_cast<double>(size) * 0.5;
}

}  // namespace

ScaleFactors ScaleModeFactors(ScaleMode mode, std::int32_t frameWidth, std::int32_t frameHeight,
                              std::int32_t sourceWidth, std::int32_t sourceHeight) {
  if (frameWidth < 1 || frameHeight < 1 || sourceWidth < 1 || sourceHeight < 1) return {};
  const double sx = static_cast<double>(frameWidth) / static_cast<double>(sourceWidth);
  const double sy = static_cast<double>(frameHeight) / static_cast<double>(sourceHeight);
  switch (mode) {
    case ScaleMode::Stretch:
      return {sx, sy};
    case ScaleMode::AspectFit:
      return {std::min(sx, sy), std::min(sx, sy)};
    case ScaleMode::AspectFill:
      return {std::max(sx, sy), std::max(sx, sy)};
    default:
      return {};
  }
}

void Motion::Reset(std::int32_t frameWidth, std::int32_t frameHeight) {
  positionX = Curve(Half(frameWidth));
  positionY = Curve(Half(frameHeight));
  anchorX = Curve(Half(frameWidth));
  anchorY = Curve(Half(frameHeight));
  positionSpatial.clear();
  positionSpatialAspect = 1.0;
}

void Motion::ResetToFit(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t sourceWidth,
                        std::int32_t sourceHeight) {
  Reset(frameWidth, frameHeight);
  if (frameWidth < 1 || frameHeight < 1 || sourceWidth < 1 || sourceHeight < 1) return;
  anchorX = Curve(Half(sourceWidth));
  anchorY = Curve(Half(sourceHeight));
  const double fit = std::min(static_cast<double>(frameHeight) / static_cast<double>(sourceHeight),
                              static_cast<double>(frameWidth) / static_cast<double>(sourceWidth)) *
                     100.0;
  scale = Curve(fit);
  scaleWidth = Curve(fit);
  uniformScale = true;
}

ScaleMode Motion::EffectiveScaleMode() const {
  return uv.enabled ? ScaleMode::Stretch : scaleMode;
}

bool Motion::IsAnimated() const {
  return !positionSpatial.empty() || !positionX.keys.empty() || !positionY.keys.empty() ||
         !scale.keys.empty() || !scaleWidth.keys.empty() || !rotation.keys.empty() ||
         !anchorX.keys.empty() || !anchorY.keys.empty();
}

bool Motion::IsIdentity(std::int32_t frameWidth, std::int32_t frameHeight) const {
  return positionSpatial.empty() && positionX.IsUnkeyedAt(Half(frameWidth)) &&
         positionY.IsUnkeyedAt(Half(frameHeight)) && anchorX.IsUnkeyedAt(Half(frameWidth)) &&
         anchorY.IsUnkeyedAt(Half(frameHeight)) && scale.IsUnkeyedAt(100.0) &&
         scaleWidth.IsUnkeyedAt(100.0) && rotation.IsUnkeyedAt(0.0);
}

}  // namespace rhv::project
