#pragma once

#include <cstdint>

#include "project/animation/motion.h"
#include "project/clips/clip.h"

namespace rhv::app {

// Where a captured source sits in the frame, as the capture service records it. Lives here
// rather than with the capture service because the clip writer below needs it.
// Box and crops are fractions: the box of the frame, the crops of the source.
struct CapturePlacement {
  float boxX = 0.0f;
  float boxY = 0.0f;
  float boxWidth = 1.0f;
  float boxHeight = 1.0f;
  std::int32_t scaleMode = 0;  // 0 fit, 1 fill, 2 stretch
  float cropLeft = 0.0f;
  float cropTop = 0.0f;
  float cropRight = 0.0f;
  float cropBottom = 0.0f;
};

inline constexpr std::int32_t kCaptureFit = 0;
inline constexpr std::int32_t kCaptureFill = 1;
inline constexpr std::int32_t kCaptureStretch = 2;

// Makes any record usable: an unknown mode becomes fit, values that are not finite take their
// defaults, the box is at least 0.05 wide and high and stays inside the frame, each crop is
// 0..0.9 and opposite crops together leave at least a tenth of the source visible.
CapturePlacement NormalizeCapturePlacement(const CapturePlacement& placement);

}  // namespace rhv::app

namespace rhv::project {

// fill -> aspectFill, stretch -> stretch, anything else -> aspectFit.
ScaleMode ScaleModeFromCaptureFit(std::int32_t captureMode);
// stretch -> stretch (2), aspectFill -> fill (1), anything else -> fit (0).
std::int32_t CaptureFitFromScaleMode(ScaleMode mode);

// Writes the normalised placement into the clip's crop, position, pivot, scale mode and scale,
// each as a constant without keys; the motion path goes. Sizes below 1 count as 1. A placement
// that is the whole uncropped frame leaves the fitting to the clip's scale mode; any other box
// is reached with scale mode none and explicit scales.
void ApplyCapturePlacement(Clip& clip, const app::CapturePlacement& placement,
                           std::int32_t frameWidth, std::int32_t frameHeight,
                           std::int32_t sourceWidth, std::int32_t sourceHeight);

}  // namespace rhv::project
