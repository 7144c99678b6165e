#pragma once

#include <cstdint>
#include <vector>

#include "graphics/particles/particle_settings.h"
#include "graphics/particles/particle_simulation.h"

namespace rhv::gfx {

// What RasterizeParticles keeps between frames, owned by the caller, so that a frame allocates
// nothing once the sizes settle.
struct ParticleRasterScratch {
  struct Span {
    std::int32_t particle = 0;
    std::int32_t firstColumn = 0;
    std::int32_t lastColumn = 0;
    std::int32_t firstRow = 0;
    std::int32_t lastRow = 0;
    float radiusX = 0.0f;
    float radiusY = 0.0f;
    float cosine = 0.0f;
    float sine = 0.0f;
  };
  std::vector<rhv::project::ParticleSprite> live;
  std::vector<rhv::project::ParticleSprite> buffer;  // handed to the simulation; kept at 4000 entries
  std::vector<Span> spans;
  std::vector<std::int32_t> rowFirst;
  std::vector<std::int32_t> rowLast;
  std::vector<float> accumulation;  // premultiplied red, green, blue, alpha per pixel
};

// Draws the particles visible at the time into width x height premultiplied BGRA bytes (rows
// top-down) without the GPU, from the particle layer's own simulation: each sprite is splatted as a soft shape into a float buffer,
// added (additive) or laid over, then converted to bytes. Nothing happens for a null
// destination or a size below 1.
void RasterizeParticles(ParticleRasterScratch& scratch, const rhv::project::ParticleSettings& settings,
                        double time, bool additive, std::uint8_t* destination, std::int32_t width,
                        std::int32_t height);

// Previews are small: particles are made at least 220 / height percent big (when the height
// is above 0) so that they stay visible, then the settings move into the destination.
void PrepareParticlePreviewSettings(rhv::project::ParticleSettings& destination,
                                    rhv::project::ParticleSettings&& source, std::int32_t height);

// The coverage of the particle shapes at (u, v) of the unit shape with edge width e.
float ParticleShapeCoverage(std::int32_t shape, float u, float v, float e);
// The edge width of a shape at a softness in percent.
float ParticleShapeEdge(std::int32_t shape, double softness);

}  // namespace rhv::gfx
