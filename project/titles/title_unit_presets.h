#pragma once

#include <cstddef>

#include "platform/colors/color.h"
#include "project/titles/title_animation.h"
#include "project/titles/title_unit_transform.h"

namespace rhv::project {

// The standard HSV to RGB conversion with alpha 1. Only the fractional part of the hue
// counts; a hue that is not finite counts as 0.
crl::Color HsvColor(double hue, double saturation, double value);

// One unit of a named per-unit animation at eased progress x (0 entrance, 1 arrived). index
// is the unit's place in the text, not its turn, so alternating signs and colours follow the
// reading order. Presets without a per-unit motion of their own only fade in.
TitleUnitTransform PresetUnitTransform(TitleAnimationType preset, double x, size_t index);

}  // namespace rhv::project
