#pragma once

#include <cstdint>

#include "graphics/particles/particle_settings.h"

namespace rhv::project {

// One visible particle in pixels of the output frame: its centre, half extents along its own
// axes, rotation (its x axis points along (cos angle, sin angle) with y down, so positive angles
// turn clockwise as seen), straight colour 0..1 and opacity in (0.002, 1].
struct ParticleSprite {
  float x = 0.0f;
  float y = 0.0f;
  float halfLength = 0.0f;
  float halfHeight = 0.0f;
  float angle = 0.0f;
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
  float alpha = 0.0f;
};

// The hash all randomness comes from: fract(sin(12.9898 x + 78.233 y + 37.719 z) × 43758.5453),
// in [0, 1).
double ParticleHash(double x, double y, double z);

// Smooth value noise in [0, 1): the hash at the four lattice corners around (x, y) blended with
// smoothstep weights.
double ParticleValueNoise(double x, double y, double z);

// One slot's sprite at the time (seconds) on a frame of the size, exactly as Simulate would write
// it, or false when the slot shows nothing then or the arguments are degenerate (as for
// Simulate). Lets a GPU pass place each particle on its own.
bool SimulateParticleSlot(const ParticleSettings& settings, std::int32_t slot, double time,
                          double width, double height, ParticleSprite& sprite);

// Screen (2), Color Dodge (6) and Add (12) add sprites onto each other.
bool IsAdditiveParticleBlend(std::int32_t blendMode);

}  // namespace rhv::project
