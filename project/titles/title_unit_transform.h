#pragma once

#include "project/titles/title_animation.h"

namespace rhv::project {

// TitleUnitTransform itself is one of the title records (title_animation.h): a motion's entrance
// state is one.

// Progress x through one unit's turn shaped by the ease. x is not clamped, so OutBack may
// overshoot 1 and values outside [0, 1] follow the curve's formula.
double EaseTitleProgress(TitleEase ease, double x);

// The unit at progress x from the motion's entrance state (x = 0) to neutral (x = 1).
TitleUnitTransform MotionUnitTransform(const TitleMotion& motion, double x);

// Applies top on top of base, in base: offsets and angles add, scales and opacity multiply,
// and the tints combine so that an opaque tint on top replaces the one below.
void ComposeUnitTransform(TitleUnitTransform& base, const TitleUnitTransform& top);

}  // namespace rhv::project
