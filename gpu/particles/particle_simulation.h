#pragma once

#include <cstdint>

#include "catalog/gradients/gradient_ramp.h"

namespace rhv::gfx {

// A particle effect's parameters at one time, in the order the particle settings are evaluated.
// Positions and sizes are percent of the picture (x of its width, y of its height from the top,
// sizes of its height), angles degrees with 90 pointing up, times seconds.
struct ParticleSystemSettings {
  std::int32_t particles = 0;  // how many
  std::int32_t emit = 0;       // births per second; 0 or less: all at once, again every life
  double life = 2.0;
  double lifeVariation = 0.0;  // 0..1 of the life
  double seed = 0.0;
  std::int32_t emitter = 0;  // 0 rectangle, 1 ellipse, 2 line, 3 point
  double emitterX = 50.0;
  double emitterY = 50.0;
  double emitterWidth = 40.0;
  double emitterHeight = 40.0;
  double emitterAngle = 0.0;
  double direction = 90.0;
  double spread = 30.0;
  double speed = 25.0;  // percent of the height per second
  double speedVariation = 0.3;
  double radial = 0.0;
  double gravity = 0.0;  // percent of the height per second squared
  double gravityAngle = 270.0;
  double windX = 0.0;
  double windY = 0.0;
  double drag = 0.0;
  double turbulence = 0.0;
  double turbulenceScale = 1.0;
  double turbulenceSpeed = 0.0;
  double orbit = 0.0;      // degrees per second about the emitter
  std::int32_t shape = 0;  // 0 Soft Dot, 1 Dot, 2 Ring, 3 Square, 4 Star, 5 Streak
  double size = 1.2;
  double sizeVariation = 0.0;
  double grow = 0.0;
  double softness = 70.0;
  double aspect = 1.0;
  double rotation = 0.0;
  double spin = 0.0;
  double spinVariation = 0.0;
  bool alignToMotion = false;
  double stretch = 0.0;
  std::int32_t blendMode = 0;
  double opacity = 100.0;
  double fadeIn = 10.0;   // percent of the life
  double fadeOut = 30.0;  // percent of the life
  double colorVariation = 0.0;
  crl::color::GradientRamp color;
};

// One particle in pixels of a width x height picture: centre, radii, angle in radians and a
// straight colour. A particle made before the simulation fills it is all 0 with an opaque white
// colour.
struct Particle {
  float x = 0.0f;
  float y = 0.0f;
  float radiusX = 0.0f;
  float radiusY = 0.0f;
  float angle = 0.0f;
  float red = 1.0f;
  float green = 1.0f;
  float blue = 1.0f;
  float alpha = 1.0f;
};
static_assert(sizeof(Particle) == 36);

// Where a particle is in its life, before its colour is looked up: `rampPosition` (0..1) along
// the colour gradient and `fade`, the opacity from the settings' opacity and fades.
struct ParticleState {
  Particle particle;
  float rampPosition = 0.0f;
  float fade = 0.0f;
};

// Particle number `index` at the time, or false when it is not alive then. Pure: the same
// arguments give the same particle, which lets a GPU pass place each particle on its own.
bool SimulateParticle(const ParticleSystemSettings& settings, std::int32_t index, double time,
                      double width, double height, ParticleState& state);

// Fills the array with the particles alive at the time (colours from the settings' gradient)
// and answers how many it wrote. 0, writing nothing, for a null array, a capacity or particle
// count of 0 or less, a width or height not above 0, or a negative or non-finite time.
std::int32_t SimulateParticles(const ParticleSystemSettings& settings, double time, double width,
                               double height, Particle* particles, std::int32_t capacity);

}  // namespace rhv::gfx
