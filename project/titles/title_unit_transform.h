#pragma once

#include "platform/colors/color.h"
#include "project/titles/title_animation.h"

namespace rhv::project {

// How one unit of a title is drawn away from its still place. Offsets are fractions of the
// frame height; angles are degrees about the unit's own centre; colorMix says how much of
// color is mixed over the title's fill. Neutral is the default value.
struct TitleUnitTransform {
  double offsetX = 0;
  double offsetY = 0;
  double scaleX = 1;
  double scaleY = 1;
  double rotation = 0;
  double skewX = 0;
  double skewY = 0;
  double opacity = 1;
  double colorMix = 0;
  crl::Color color{1, 1, 1, 1};

  friend bool operator==(const TitleUnitTransform&, const TitleUnitTransform&) = default;
};

// Progress x through one unit's turn shaped by the ease. x is not clamped, so OutBack may
// overshoot 1 and values outside [0, 1] follow the curve's formula.
double EaseTitleProgress(TitleEase ease, double x);

// The unit at progress x from the motion's entrance state (x = 0) to neutral (x = 1).
TitleUnitTransform MotionUnitTransform(const TitleMotion& motion, double x);

// Applies top on top of base, in base: offsets and angles add, scales and opacity multiply,
// and the tints combine so that an opaque tint on top replaces the one below.
void ComposeUnitTransform(TitleUnitTransform& base, const TitleUnitTransform& top);

}  // namespace rhv::project
