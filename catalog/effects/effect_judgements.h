#pragma once

#include <cstdint>
#include <string_view>

#include "project/animation/curve.h"
#include "project/records/effect.h"

namespace rhv::project {

// The curve a path names: a number or choice parameter ("Radius"), or one animatable value of a
// gradient parameter ("Gradient/Angle", "Gradient/Color Stop 2/Red"). Null for anything else,
// the bare name of a gradient parameter included.
Curve* FindEffectParamByPath(Effect& effect, std::u16string_view path);
const Curve* FindEffectParamByPath(const Effect& effect, std::u16string_view path);

// The named parameter's value at the tick; 0 when no parameter has the name.
double EffectParamValueAt(const Effect& effect, std::u16string_view name, std::int64_t tick);

// True when the effect has no visible result at the tick.
bool IsEffectNeutralAt(const Effect& effect, std::int64_t tick);
// True when the effect's output changes over time even where no key changes it.
bool IsEffectTimeVaryingAt(const Effect& effect, std::int64_t tick);
// A unitless weight the preview queues sum over a clip's effects; 0 when neutral.
double EffectRenderCostAt(const Effect& effect, std::int64_t tick);

// Whether a Look with these values reads neighbouring pixels (needs the blur pyramid): its
// switches and amounts in the order Lens, Diffusion, Clarity, Soften, Halation, Halation
// Amount, Bloom, Streaks, Streak Amount, Focus, Focus Amount.
bool LookValuesNeedNeighbourhood(double lens, double diffusion, double clarity, double soften,
                                 double halation, double halationAmount, double bloom,
                                 double streaks, double streakAmount, double focus,
                                 double focusAmount);

}  // namespace rhv::project
