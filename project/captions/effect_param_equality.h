#pragma once

#include <memory>

#include "project/records/effect.h"
#include "project/titles/title_animation.h"

namespace rhv::project {

// Equal when both hold the same animation or equal ones. A unit program that is present but
// empty counts as absent, because it animates nothing; a non-empty one never equals an absent
// one. Numbers compare exactly, so a NaN is never equal.
bool EffectParamAnimationsEqual(const std::shared_ptr<const TitleAnimation>& a,
                                const std::shared_ptr<const TitleAnimation>& b);

// Every field and every stop of both lists equal, curves by curve equality.
bool GradientsEqual(const Gradient& a, const Gradient& b);

// Every field equal: curves by curve equality, gradients by every field and stop, animations
// as above.
bool EffectParamsEqual(const EffectParam& a, const EffectParam& b);

}  // namespace rhv::project
