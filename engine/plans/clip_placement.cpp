#include "engine/plans/clip_placement.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rhv::engine {
namespace {

// The media's pixel aspect (interpreted, else probed) and its rotation in degrees.
std::pair<double, std::int32_t> AspectAndRotation(const rhv::project::MediaItem& media) {
  const crl::Rational interpreted = media.interpretation.pixelAspect;
  const crl::Rational aspect =
      interpreted.num != 0 && interpreted.den != 0 ? interpreted : media.pixelAspect;
  const double t = aspect.num != 0 && aspect.den != 0
                       ? std::clamp(static_cast<double>(aspect.num) /
                                        static_cast<double>(aspect.den),
                                    0.1, 10.0)
                       : 1.0;
  std::int32_t degrees = ((media.rotationDegrees % 360) + 360) % 360;
  switch (media.interpretation.rotation) {
    case rhv::project::InterpretRotation::None:
      degrees = 0;
      break;
    case rhv::project::InterpretRotation::Clockwise90:
      degrees = 90;
      break;
    case rhv::project::InterpretRotation::Clockwise180:
      degrees = 180;
      break;
    case rhv::project::InterpretRotation::Clockwise270:
      degrees = 270;
      break;
    default:
      break;
  }
  return {t, degrees};
}

}  // namespace

LayerPlacement ComputeClipPlacement(const rhv::project::Motion& motion, const ProgramLayer& layer,
                                    const PlacementSizes& sizes, std::int64_t clipTick,
                                    bool generated, bool plainMedia) {
  const double rx = static_cast<double>(sizes.outputWidth) / std::max(sizes.canvasWidth, 1);
  const double ry = static_cast<double>(sizes.outputHeight) / std::max(sizes.canvasHeight, 1);
  const rhv::project::MediaItem& media = layer.media;
  const rhv::project::Point2 position = motion.PositionAt(clipTick);

  double bx = 1.0;
  double by = 1.0;
  const bool proxy = plainMedia &&
                     media.optimizedState == rhv::project::OptimizedMediaState::Ready &&
                     !media.optimizedPath.empty() && media.width > 0 && media.height > 0 &&
                     sizes.surfaceWidth > 0 && sizes.surfaceHeight > 0 &&
                     (sizes.surfaceWidth != media.width || sizes.surfaceHeight != media.height);
  if (proxy) {
    bx = static_cast<double>(sizes.surfaceWidth) / media.width;
    by = static_cast<double>(sizes.surfaceHeight) / media.height;
  }
  double anchorX = motion.anchorX.ValueAt(clipTick) * bx;
  double anchorY = motion.anchorY.ValueAt(clipTick) * by;
  if (motion.IsIdentity(sizes.canvasWidth, sizes.canvasHeight)) {
    anchorX = sizes.surfaceWidth / 2.0;
    anchorY = sizes.surfaceHeight / 2.0;
  } else if (generated) {
    anchorX *= rx;
    anchorY *= ry;
  }

  const rhv::project::ScaleMode mode = motion.EffectiveScaleMode();
  double aspect = 1.0;
  std::int32_t rotation = 0;
  rhv::project::ScaleFactors fit;
  bool swap = false;
  if (plainMedia) {
    const std::int32_t width = proxy ? media.width : sizes.surfaceWidth;
    const std::int32_t height = proxy ? media.height : sizes.surfaceHeight;
    std::tie(aspect, rotation) = AspectAndRotation(media);
    swap = rotation == 90 || rotation == 270;
    const auto displayWidth = static_cast<std::int32_t>(
        std::max(1.0, std::round(static_cast<double>(std::max(width, 1)) * aspect)));
    const std::int32_t displayHeight = std::max(height, 1);
    fit = rhv::project::ScaleModeFactors(mode, sizes.canvasWidth, sizes.canvasHeight,
                                         swap ? displayHeight : displayWidth,
                                         swap ? displayWidth : displayHeight);
  } else if (!generated) {
    fit = rhv::project::ScaleModeFactors(mode, sizes.canvasWidth, sizes.canvasHeight,
                                         std::max(sizes.surfaceWidth, 1),
                                         std::max(sizes.surfaceHeight, 1));
  }

  const double sy = motion.scale.ValueAt(clipTick) / 100.0;
  const double sx = motion.uniformScale ? sy : motion.scaleWidth.ValueAt(clipTick) / 100.0;
  const double a = sx * fit.x;
  const double b = sy * fit.y;
  double scaleX = (swap ? b : a) * aspect / bx;
  double scaleY = (swap ? a : b) / by;
  if (!generated) {
    scaleX *= rx;
    scaleY *= ry;
  }

  LayerPlacement placement;
  placement.positionX = static_cast<float>(position.x * rx);
  placement.positionY = static_cast<float>(position.y * ry);
  placement.anchorX = static_cast<float>(anchorX);
  placement.anchorY = static_cast<float>(anchorY);
  placement.scaleX = static_cast<float>(scaleX);
  placement.scaleY = static_cast<float>(scaleY);
  placement.rotationDegrees =
      static_cast<float>(motion.rotation.ValueAt(clipTick) + (generated ? 0 : rotation));
  return placement;
}

}  // namespace rhv::engine
