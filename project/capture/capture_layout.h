#pragma once

#include <cstdint>
#include <utility>

#include "project/clips/clip.h"

// Where a capture source's picture lands in the frame of the sequence it is recorded into: a box
// of the frame, how the picture is scaled into it, and what is cropped off the picture first.
// Pure arithmetic, safe on any thread. The capture and narration services keep these records
// and turn them into the motion of the clips they place.
namespace rhv::app {

// The service's numbering of the scale modes; any other value reads as fit.
enum class CaptureScaleMode : std::int32_t {
  Fit = 0,
  Fill = 1,
  Stretch = 2,
};

// Box and crops are fractions: the box of the destination frame, the crops of the picture.
struct CaptureSourceLayout {
  float boxX = 0;
  float boxY = 0;
  float boxWidth = 1;
  float boxHeight = 1;
  std::int32_t scaleMode = 0;
  float cropLeft = 0;
  float cropTop = 0;
  float cropRight = 0;
  float cropBottom = 0;

  friend bool operator==(const CaptureSourceLayout&, const CaptureSourceLayout&) = default;
};

// x, y, width, height.
struct CaptureRect {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  friend bool operator==(const CaptureRect&, const CaptureRect&) = default;
};

// The settings file and the clips number the modes 1 stretch, 2 fit, 3 fill.
std::int32_t ScaleModeToSettings(std::int32_t serviceMode);
std::int32_t ScaleModeFromSettings(std::int32_t settingsMode);

// Keeps the box inside the frame (at least 5 % of it each way) and the crops under 90 % per
// axis; values that are not finite go back to their defaults.
void NormalizeLayout(CaptureSourceLayout& layout);
// The whole frame without crops, within a ten-thousandth.
bool IsFullFrameLayout(const CaptureSourceLayout& layout);
// (horizontal, vertical) factors that bring the content into the box by the mode; (1, 1) when a
// size is not positive.
std::pair<double, double> CaptureScaleFactors(std::int32_t scaleMode, double boxWidth,
                                              double boxHeight, double contentWidth,
                                              double contentHeight);
// Where the visible part of the source sits in a box, centred.
CaptureRect CaptureContentRect(const CaptureSourceLayout& layout, const CaptureRect& box,
                               std::int32_t sourceWidth, std::int32_t sourceHeight);
// A normalised rectangle placed on a frame rectangle in pixels.
CaptureRect MapLayoutBox(const CaptureRect& normalised, const CaptureRect& frame);

// Writes the layout into the clip's motion and crop for a frame and a media size in pixels: a
// full-frame layout hands the picture to the clip's own scale mode; any other places and
// scales it into its box explicitly.
void ApplyCaptureLayout(project::Clip& clip, const CaptureSourceLayout& layout,
                        std::int32_t frameWidth, std::int32_t frameHeight,
                        std::int32_t mediaWidth, std::int32_t mediaHeight);

}  // namespace rhv::app
