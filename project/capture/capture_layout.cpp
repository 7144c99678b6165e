#include "project/capture/capture_layout.h"

#include <algorithm>
#include <cmath>

namespace rhv::app {
namespace {

constexpr float kMinimumBox = 0.05f;
constexpr float kMaximumCrop = 0.9f;
constexpr float kFullFrameSlack = 0.0001f;
constexpr float kFullFrameSize = 0.999f;

CaptureScaleMode ModeOf(std::int32_t value) {
  if (value == 1) return CaptureScaleMode::Fill;
  if (value == 2) return CaptureScaleMode::Stretch;
  return CaptureScaleMode::Fit;
}

// Two opposite crops under the limit, keeping their proportion when together they pass it.
void NormalizeCropPair(float& first, float& second) {
  first = std::clamp(first, 0.0f, kMaximumCrop);
  second = std::clamp(second, 0.0f, kMaximumCrop);
  const float sum = first + second;
  if (sum > kMaximumCrop) {
    first *= kMaximumCrop / sum;
    second *= kMaximumCrop / sum;
  }
}

std::pair<double, double> FactorsFor(CaptureScaleMode mode, double a, double b) {
  switch (mode) {
    case CaptureScaleMode::Fill:
      return {std::max(a, b), std::max(a, b)};
    case CaptureScaleMode::Stretch:
      return {a, b};
    default:
      return {std::min(a, b), std::min(a, b)};
  }
}

}  // namespace

std::int32_t ScaleModeToSettings(std::int32_t serviceMode) {
  if (serviceMode == 1) return 3;
  if (serviceMode == 2) return 1;
  return 2;
}

std::int32_t ScaleModeFromSettings(std::int32_t settingsMode) {
  if (settingsMode == 1) return 2;
  if (settingsMode == 3) return 1;
  return 0;
}

void NormalizeLayout(CaptureSourceLayout& layout) {
  if (layout.scaleMode != 1 && layout.scaleMode != 2) layout.scaleMode = 0;
  const auto reset = [](float& value, float fallback) {
    if (!std::isfinite(value)) value = fallback;
  };
  reset(layout.boxX, 0);
  reset(layout.boxY, 0);
  reset(layout.boxWidth, 1);
  reset(layout.boxHeight, 1);
  reset(layout.cropLeft, 0);
  reset(layout.cropTop, 0);
  reset(layout.cropRight, 0);
  reset(layout.cropBottom, 0);
  layout.boxWidth = std::clamp(layout.boxWidth, kMinimumBox, 1.0f);
  layout.boxHeight = std::clamp(layout.boxHeight, kMinimumBox, 1.0f);
  layout.boxX = std::max(std::min(layout.boxX, 1 - layout.boxWidth), 0.0f);
  layout.boxY = std::max(std::min(layout.boxY, 1 - layout.boxHeight), 0.0f);
  NormalizeCropPair(layout.cropLeft, layout.cropRight);
  NormalizeCropPair(layout.cropTop, layout.cropBottom);
}

bool IsFullFrameLayout(const CaptureSourceLayout& layout) {
  // Written so that a value that is not a number fails every comparison.
  return layout.boxX <= kFullFrameSlack && layout.boxY <= kFullFrameSlack &&
         layout.boxWidth >= kFullFrameSize && layout.boxHeight >= kFullFrameSize &&
         layout.cropLeft <= kFullFrameSlack && layout.cropTop <= kFullFrameSlack &&
         layout.cropRight <= kFullFrameSlack && layout.cropBottom <= kFullFrameSlack;
}

std::pair<double, double> CaptureScaleFactors(std::int32_t scaleMode, double boxWidth,
                                              double boxHeight, double contentWidth,
                                              double contentHeight) {
  if (boxWidth <= 0 || boxHeight <= 0 || contentWidth <= 0 || contentHeight <= 0) return {1, 1};
  return FactorsFor(ModeOf(scaleMode), boxWidth / contentWidth, boxHeight / contentHeight);
}

CaptureRect CaptureContentRect(const CaptureSourceLayout& layout, const CaptureRect& box,
                               std::int32_t sourceWidth, std::int32_t sourceHeight) {
  const float width = std::max(
      (1 - layout.cropLeft - layout.cropRight) * static_cast<float>(std::max(sourceWidth, 0)),
      1.0f);
  const float height = std::max(
      (1 - layout.cropTop - layout.cropBottom) * static_cast<float>(std::max(sourceHeight, 0)),
      1.0f);
  float sx = 1;
  float sy = 1;
  if (box.width > 0 && box.height > 0) {
    const auto [fx, fy] =
        FactorsFor(ModeOf(layout.scaleMode), box.width / width, box.height / height);
    sx = static_cast<float>(fx);
    sy = static_cast<float>(fy);
  }
  CaptureRect rect;
  rect.width = sx * width;
  rect.height = sy * height;
  rect.x = box.x + (box.width - rect.width) / 2;
  rect.y = box.y + (box.height - rect.height) / 2;
  return rect;
}

CaptureRect MapLayoutBox(const CaptureRect& normalised, const CaptureRect& frame) {
  return {normalised.x * frame.width + frame.x, normalised.y * frame.height + frame.y,
          normalised.width * frame.width, normalised.height * frame.height};
}

void ApplyCaptureLayout(project::Clip& clip, const CaptureSourceLayout& source,
                        std::int32_t frameWidth, std::int32_t frameHeight,
                        std::int32_t mediaWidth, std::int32_t mediaHeight) {
  CaptureSourceLayout layout = source;
  NormalizeLayout(layout);
  const double frameW = std::max(frameWidth, 1);
  const double frameH = std::max(frameHeight, 1);
  const double mediaW = std::max(mediaWidth, 1);
  const double mediaH = std::max(mediaHeight, 1);
  const double boxW = layout.boxWidth * frameW;
  const double boxH = layout.boxHeight * frameH;
  const double visibleW = (1.0 - layout.cropLeft - layout.cropRight) * mediaW;
  const double visibleH = (1.0 - layout.cropTop - layout.cropBottom) * mediaH;

  project::Motion& motion = clip.motion;
  motion.positionX = project::Curve(layout.boxX * frameW + boxW / 2);
  motion.positionY = project::Curve(layout.boxY * frameH + boxH / 2);
  motion.anchorX = project::Curve(layout.cropLeft * mediaW + visibleW / 2);
  motion.anchorY = project::Curve(layout.cropTop * mediaH + visibleH / 2);
  clip.crop.left = project::Curve(layout.cropLeft * 100.0);
  clip.crop.top = project::Curve(layout.cropTop * 100.0);
  clip.crop.right = project::Curve(layout.cropRight * 100.0);
  clip.crop.bottom = project::Curve(layout.cropBottom * 100.0);
  if (IsFullFrameLayout(layout)) {
    motion.scaleMode = static_cast<project::ScaleMode>(ScaleModeToSettings(layout.scaleMode));
    motion.scale = project::Curve(100.0);
    motion.scaleWidth = project::Curve(100.0);
    motion.uniformScale = true;
    return;
  }
  const auto [fx, fy] = CaptureScaleFactors(layout.scaleMode, boxW, boxH, visibleW, visibleH);
  motion.scaleMode = project::ScaleMode::None;
  motion.scale = project::Curve(100.0 * fy);
  motion.scaleWidth = project::Curve(100.0 * fx);
  motion.uniformScale = layout.scaleMode != static_cast<std::int32_t>(CaptureScaleMode::Stretch);
}

}  // namespace rhv::app
