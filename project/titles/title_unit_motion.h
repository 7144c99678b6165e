#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "project/titles/title_animation.h"
#include "project/titles/title_timing.h"
#include "project/titles/title_unit_transform.h"

namespace rhv::project {

// One transform per unit of the text split by unit, for turns given by times, at clip-local
// time t. A unit before its turn shows its entrance state, or stays still when the motion's
// preState is Neutral; it moves through its turn by the motion's preset (a named per-unit
// animation) or, for Still, by the motion's channels; after its turn it is neutral. Empty,
// meaning "draw the title unchanged", when no unit is in play, when the motion moves nothing,
// and when the times do not match the units one for one.
std::vector<TitleUnitTransform> EvaluateUnitTransforms(std::u16string_view text, TitleUnit unit,
                                                       const TitleUnitTimes& times,
                                                       const TitleMotion& motion, int64_t t);

// The animation's own per-unit motion at t in a clip clipLength ticks long: its preset (or,
// for Still, its motion's channels) played over the units of its unit with stagger or mark
// timing across its span. Transform i belongs to unit i of SplitTitleUnits of the text. Empty
// unless the animation moves units (TitleAnimation::MovesUnits) and some unit is in play.
std::vector<TitleUnitTransform> EvaluateTitleUnitMotion(std::u16string_view text,
                                                        const TitleAnimation& animation, int64_t t,
                                                        int64_t clipLength);

}  // namespace rhv::project
