#include "catalog/effect_families/particle_effects.h"

#include <array>

#include "catalog/effects/effect_param_builders.h"

namespace rhv::project {
namespace {

constexpr std::array<std::u16string_view, 3> kEmitModes{u"Continuous", u"Burst", u"Burst Loop"};
constexpr std::array<std::u16string_view, 5> kEmitters{u"Point", u"Line", u"Rectangle", u"Ellipse",
                                                       u"Ring"};
constexpr std::array<std::u16string_view, 6> kShapes{u"Soft Dot", u"Dot",  u"Ring",
                                                     u"Square",   u"Star", u"Streak"};

}  // namespace

std::span<const EffectParamSpec> ParticleSystemParamSpecs() {
  // Built on first use, since the blend modes are the effect catalogue's list. Positions, sizes,
  // speeds and turbulence are percent of the frame (X and widths of its width, the rest of its
  // height); directions count counter-clockwise from the right, so "Direction" 90 launches up
  // and "Gravity Angle" 270 pulls down.
  static const EffectParamSpec specs[] = {
      NumberSpec(u"Particles", 220, 1, 4000, 1),
      ChoiceSpec(u"Emit", kEmitModes, 0),
      NumberSpec(u"Life", 2.5, 0.05, 60, 0.02, 0, u"s"),
      NumberSpec(u"Life Variation", 30, 0, 100, 0.3, kParamPercent),
      NumberSpec(u"Seed", 0, 0, 999, 1),
      ChoiceSpec(u"Emitter", kEmitters, 2),
      NumberSpec(u"Emitter X", 50, -100, 200, 0.3, kParamPercent),
      NumberSpec(u"Emitter Y", 50, -100, 200, 0.3, kParamPercent),
      NumberSpec(u"Emitter Width", 40, 0, 400, 0.3, kParamPercent),
      NumberSpec(u"Emitter Height", 40, 0, 400, 0.3, kParamPercent),
      NumberSpec(u"Emitter Angle", 0, -360, 360, 0.5, kParamAngle),
      NumberSpec(u"Direction", 90, 0, 360, 0.5, kParamAngle),
      NumberSpec(u"Spread", 30, 0, 360, 0.5, kParamAngle),
      NumberSpec(u"Speed", 25, -400, 400, 0.3, kParamPercent),
      NumberSpec(u"Speed Variation", 30, 0, 100, 0.3, kParamPercent),
      NumberSpec(u"Radial", 0, 0, 100, 0.3, kParamPercent),
      NumberSpec(u"Gravity", 0, -400, 400, 0.3, kParamPercent),
      NumberSpec(u"Gravity Angle", 270, 0, 360, 0.5, kParamAngle),
      NumberSpec(u"Wind X", 0, -400, 400, 0.3, kParamPercent),
      NumberSpec(u"Wind Y", 0, -400, 400, 0.3, kParamPercent),
      NumberSpec(u"Drag", 0, 0, 20, 0.02, 0, u"/s"),
      NumberSpec(u"Turbulence", 0, 0, 200, 0.3, kParamPercent),
      NumberSpec(u"Turbulence Scale", 30, 1, 400, 0.3, kParamPercent),
      NumberSpec(u"Turbulence Speed", 40, -400, 400, 0.3, kParamPercent),
      NumberSpec(u"Orbit", 0, -720, 720, 0.5, 0, u"deg/s"),
      ChoiceSpec(u"Shape", kShapes, 0),
      NumberSpec(u"Size", 1.2, 0.01, 50, 0.05, kParamPercent),
      NumberSpec(u"Size Variation", 40, 0, 100, 0.3, kParamPercent),
      NumberSpec(u"Grow", 100, 0, 800, 0.4, kParamPercent),
      NumberSpec(u"Softness", 70, 0, 100, 0.3, kParamPercent),
      NumberSpec(u"Aspect", 100, 5, 800, 0.4, kParamPercent),
      NumberSpec(u"Rotation", 0, -360, 360, 0.5, kParamAngle),
      NumberSpec(u"Spin", 0, -1440, 1440, 0.5, 0, u"deg/s"),
      NumberSpec(u"Spin Variation", 0, 0, 100, 0.3, kParamPercent),
      ToggleSpec(u"Align to Motion", false),
      NumberSpec(u"Stretch", 0, 0, 400, 0.3, kParamPercent),
      ChoiceSpec(u"Blend Mode", BlendModeChoices(), 0),
      NumberSpec(u"Opacity", 100, 0, 100, 0.4, kParamPercent),
      NumberSpec(u"Fade In", 10, 0, 100, 0.3, kParamPercent),
      NumberSpec(u"Fade Out", 25, 0, 100, 0.3, kParamPercent),
      NumberSpec(u"Color Variation", 0, 0, 100, 0.3, kParamPercent),
      // Sampled over each particle's life, birth at 0 and death at 1.
      GradientSpec(u"Color", DefaultGradient::SolidWhite),
  };
  return specs;
}

std::vector<EffectParam> ParticleSystemParams() {
  return BuildEffectParams(ParticleSystemParamSpecs());
}

std::span<const std::u16string_view> ParticleEmitChoices() {
  return kEmitModes;
}

std::span<const std::u16string_view> ParticleEmitterChoices() {
  return kEmitters;
}

std::span<const std::u16string_view> ParticleShapeChoices() {
  return kShapes;
}

}  // namespace rhv::project
