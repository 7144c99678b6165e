#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "catalog/gradients/gradient_ramp.h"
#include "project/records/effect.h"
#include "project/records/gradient.h"

namespace rhv::project {

struct ParticleSprite;

// The parameters of one particle layer at one time, every value converted, clamped and defaulted
// (a missing parameter takes its default, converted the same way). Units as the simulation reads
// them: positions and emitter widths in percent of the frame width (x) or height (y), sizes,
// speeds and turbulence in percent of the height (per second), accelerations in percent of the
// height per second squared, times in seconds, angles in degrees counter-clockwise from the right
// as seen ("Direction" 90 launches up).
struct ParticleSettings {
  std::int32_t count = 220;
  std::int32_t emitMode = 0;  // 0 Continuous, 1 Burst, 2 Burst Loop
  double life = 2.5;
  double lifeVariation = 0.3;  // fraction
  double seed = 0.0;           // not rounded, so keyed seeds change smoothly
  std::int32_t emitter = 2;    // 0 Point, 1 Line, 2 Rectangle, 3 Ellipse, 4 Ring
  double emitterX = 50.0;
  double emitterY = 50.0;
  double emitterWidth = 40.0;
  double emitterHeight = 40.0;
  double emitterAngle = 0.0;
  double direction = 90.0;
  double spread = 30.0;
  double speed = 25.0;
  double speedVariation = 0.3;
  double radial = 0.0;
  double gravity = 0.0;
  double gravityAngle = 270.0;
  double windX = 0.0;
  double windY = 0.0;
  double drag = 0.0;
  double turbulence = 0.0;
  double turbulenceScale = 30.0;
  double turbulenceSpeed = 40.0;
  double orbit = 0.0;      // degrees per second
  std::int32_t shape = 0;  // 0 Soft Dot, 1 Dot, 2 Ring, 3 Square, 4 Star, 5 Streak
  double size = 1.2;
  double sizeVariation = 0.4;
  double grow = 100.0;  // percent of the birth size reached at death
  double softness = 70.0;
  double aspect = 100.0;
  double rotation = 0.0;
  double spin = 0.0;  // degrees per second
  double spinVariation = 0.0;
  bool alignToMotion = false;
  double stretch = 0.0;
  std::int32_t blendMode = 0;
  double opacity = 100.0;
  double fadeIn = 10.0;   // percent of a particle's life
  double fadeOut = 25.0;  // percent of a particle's life
  double colorVariation = 0.0;
  // Sampled over each particle's life; empty (Oklab) until resolved.
  crl::color::GradientRamp color;

  // The visible particles at the time (seconds) on a frame of the size, in slot order, which is
  // also drawing order; at most `capacity` of them. Closed form: nothing carries over from frame
  // to frame, so any frame comes out the same on any thread. 0 for a null or empty buffer, no
  // particles, a size that is not positive, or a time that is negative or not finite.
  std::int32_t Simulate(double time, double width, double height, ParticleSprite* sprites,
                        std::int32_t capacity) const;
};

struct ParticleColorStop {
  double offset = 0.0;  // percent of life
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
};

struct ParticleOpacityStop {
  double offset = 0.0;   // percent of life
  double opacity = 0.0;  // percent
};

// A colour-over-life gradient: the colour stops (ids 1 to n) then the opacity stops (n + 1 on),
// every value a constant, midpoints 50, linear stops, in the given space.
Gradient MakeParticleColorRamp(const std::vector<ParticleColorStop>& colors,
                               const std::vector<ParticleOpacityStop>& opacities,
                               GradientColorSpace space);
// Plain opaque white in Oklab.
Gradient DefaultParticleColor();

// Whether an emitter row means anything for the emitter: "Emitter Width" and "Emitter Angle" for
// all but Point, "Emitter Height" only for Rectangle, Ellipse and Ring; every other name always.
bool ParticleParamAppliesToEmitter(std::u16string_view name, std::int32_t emitter);

// The settings of a parameter list at the tick. Names are looked up exactly (no retired names);
// values out of range are limited only by the settings' own conversions.
ParticleSettings ResolveParticleSettings(const std::vector<EffectParam>& params, std::int64_t tick);
ParticleSettings ResolveParticleSettings(const Effect& effect, std::int64_t tick);

}  // namespace rhv::project
