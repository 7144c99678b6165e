#include "graphics/particles/particle_settings.h"

#include <algorithm>
#include <cmath>

#include "catalog/gradients/gradient_model.h"
#include "catalog/gradients/ready_made_gradients.h"

namespace rhv::project {
namespace {

// The first parameter of exactly that name, without the retired-name mapping of FindEffectParam.
const EffectParam* ExactParam(const std::vector<EffectParam>& params, std::u16string_view name) {
  for (const EffectParam& param : params) {
    if (param.name == name) return &param;
  }
  return nullptr;
}

class Reader {
 public:
  Reader(const std::vector<EffectParam>& params, std::int64_t tick)
      : params_(params), tick_(tick) {}

  double Raw(std::u16string_view name, double missing) const {
    const EffectParam* param = ExactParam(params_, name);
    return param != nullptr ? param->value.ValueAt(tick_) : missing;
  }
  // Rounded half away from zero, then clamped.
  std::int32_t Choice(std::u16string_view name, double missing, double low, double high) const {
    const double value = std::round(Raw(name, missing));
    // A value that is not a number cannot become an index; it counts as the lowest.
    return static_cast<std::int32_t>(std::isnan(value) ? low : std::clamp(value, low, high));
  }
  double Fraction(std::u16string_view name, double missing) const {
    return std::clamp(Raw(name, missing) / 100.0, 0.0, 1.0);
  }
  double AtLeast(std::u16string_view name, double missing, double low) const {
    return std::max(Raw(name, missing), low);
  }
  double Within(std::u16string_view name, double missing, double low, double high) const {
    return std::clamp(Raw(name, missing), low, high);
  }

 private:
  const std::vector<EffectParam>& params_;
  std::int64_t tick_;
};

}  // namespace

Gradient MakeParticleColorRamp(const std::vector<ParticleColorStop>& colors,
                               const std::vector<ParticleOpacityStop>& opacities,
                               GradientColorSpace space) {
  Gradient gradient;
  gradient.space = space;
  std::uint64_t id = 1;
  for (const ParticleColorStop& stop : colors) {
    gradient.colorStops.push_back(
        MakeGradientColorStop(id++, stop.offset, stop.red, stop.green, stop.blue));
  }
  for (const ParticleOpacityStop& stop : opacities)
    gradient.opacityStops.push_back(MakeGradientOpacityStop(id++, stop.offset, stop.opacity));
  return gradient;
}

Gradient DefaultParticleColor() {
  return MakeParticleColorRamp({{0, 1, 1, 1}, {100, 1, 1, 1}}, {{0, 100}, {100, 100}},
                               GradientColorSpace::Oklab);
}

bool ParticleParamAppliesToEmitter(std::u16string_view name, std::int32_t emitter) {
  if (name == u"Emitter Width" || name == u"Emitter Angle") return emitter != 0;
  if (name == u"Emitter Height") return emitter >= 2 && emitter <= 4;
  return true;
}

ParticleSettings ResolveParticleSettings(const std::vector<EffectParam>& params,
                                         std::int64_t tick) {
  const Reader r(params, tick);
  ParticleSettings s;
  s.count = r.Choice(u"Particles", 220, 0, 4000);
  s.emitMode = r.Choice(u"Emit", 0, 0, 2);
  s.life = r.AtLeast(u"Life", 2.5, 0.01);
  s.lifeVariation = r.Fraction(u"Life Variation", 30);
  s.seed = r.Raw(u"Seed", 0);
  s.emitter = r.Choice(u"Emitter", 2, 0, 4);
  s.emitterX = r.Raw(u"Emitter X", 50);
  s.emitterY = r.Raw(u"Emitter Y", 50);
  s.emitterWidth = r.Raw(u"Emitter Width", 40);
  s.emitterHeight = r.Raw(u"Emitter Height", 40);
  s.emitterAngle = r.Raw(u"Emitter Angle", 0);
  s.direction = r.Raw(u"Direction", 90);
  s.spread = r.Raw(u"Spread", 30);
  s.speed = r.Raw(u"Speed", 25);
  s.speedVariation = r.Fraction(u"Speed Variation", 30);
  s.radial = r.Fraction(u"Radial", 0);
  s.gravity = r.Raw(u"Gravity", 0);
  s.gravityAngle = r.Raw(u"Gravity Angle", 270);
  s.windX = r.Raw(u"Wind X", 0);
  s.windY = r.Raw(u"Wind Y", 0);
  s.drag = r.AtLeast(u"Drag", 0, 0);
  s.turbulence = r.Raw(u"Turbulence", 0);
  s.turbulenceScale = r.AtLeast(u"Turbulence Scale", 30, 0.01);
  s.turbulenceSpeed = r.Raw(u"Turbulence Speed", 40);
  s.orbit = r.Raw(u"Orbit", 0);
  s.shape = r.Choice(u"Shape", 0, 0, 5);
  s.size = r.AtLeast(u"Size", 1.2, 0);
  s.sizeVariation = r.Fraction(u"Size Variation", 40);
  s.grow = r.AtLeast(u"Grow", 100, 0);
  s.softness = r.Within(u"Softness", 70, 0, 100);
  s.aspect = r.AtLeast(u"Aspect", 100, 1);
  s.rotation = r.Raw(u"Rotation", 0);
  s.spin = r.Raw(u"Spin", 0);
  s.spinVariation = r.Fraction(u"Spin Variation", 0);
  s.alignToMotion = r.Raw(u"Align to Motion", 0) >= 0.5;
  s.stretch = r.AtLeast(u"Stretch", 0, 0);
  s.blendMode = r.Choice(u"Blend Mode", 0, 0, 13);
  s.opacity = r.Within(u"Opacity", 100, 0, 100);
  s.fadeIn = r.Within(u"Fade In", 10, 0, 100);
  s.fadeOut = r.Within(u"Fade Out", 25, 0, 100);
  s.colorVariation = r.Within(u"Color Variation", 0, 0, 100);
  const EffectParam* color = ExactParam(params, u"Color");
  s.color = color != nullptr && color->kind == EffectParamKind::Gradient
                ? SampleGradient(color->gradient, tick)
                : SampleGradient(DefaultParticleColor(), 0);
  return s;
}

ParticleSettings ResolveParticleSettings(const Effect& effect, std::int64_t tick) {
  return ResolveParticleSettings(effect.params, tick);
}

}  // namespace rhv::project
