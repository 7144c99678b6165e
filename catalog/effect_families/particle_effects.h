#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "catalog/effects/effect_param_builders.h"
#include "project/records/effect.h"

namespace rhv::project {

inline constexpr EffectType kParticleSystemEffectType = EffectType{39};

// The 42 definitions of the Particle System, in the order preset matching compares them:
// "Particles" (the count the render cost reads) first, "Color" (plain opaque white, blended in
// Oklab) last.
std::span<const EffectParamSpec> ParticleSystemParamSpecs();
// Newly built on every call, every value a constant at its default.
std::vector<EffectParam> ParticleSystemParams();

// "Continuous", "Burst", "Burst Loop".
std::span<const std::u16string_view> ParticleEmitChoices();
// "Point", "Line", "Rectangle", "Ellipse", "Ring".
std::span<const std::u16string_view> ParticleEmitterChoices();
// "Soft Dot", "Dot", "Ring", "Square", "Star", "Streak".
std::span<const std::u16string_view> ParticleShapeChoices();

}  // namespace rhv::project
