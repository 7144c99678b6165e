#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "gpu/device/graphics_device.h"
#include "gpu/generated_clips/generated_clip_queue.h"
#include "graphics/particles/particle_settings.h"
#include "project/records/effect.h"

namespace rhv::media {

// Draws one kind of picture on the shared graphics device into `bgra` (width x height x 4 bytes
// of premultiplied BGRA, rows top-down), answering false when it has no picture for the job.
// The same device is passed until the queue is given another, so a painter may keep what it
// made on it between calls.
using GeneratedClipDevicePainter =
    std::function<bool(const GeneratedClipJob& job, crl::ui::GraphicsDevice& device,
                       std::int32_t width, std::int32_t height, std::vector<std::byte>& bgra)>;

// A particle effect's parameters read at a time in seconds, or none when they describe no
// particle system.
using ParticleSettingsReader = std::function<std::optional<project::ParticleSettings>(
    const std::vector<project::EffectParam>& parameters, double seconds)>;

// What the worker draws with that belongs to other parts of the editor, installed by their
// owners. A painter that is missing, or that answers false, leaves the job to the pictures the
// worker makes without the device.
struct GeneratedClipPainters {
  GeneratedClipDevicePainter title;     // the title rasteriser
  GeneratedClipDevicePainter graphic;   // the graphic renderer
  GeneratedClipDevicePainter backdrop;  // the compositor's backdrop effects
  ParticleSettingsReader particleSettings;
};

// Particle pictures show the system this long after it starts, when a typical system has
// spread out but not yet emptied.
inline constexpr double kParticlePictureSeconds = 0.35;

// The picture's most common colour, straight (not premultiplied) RGBA: colours are counted in
// coarse bins weighted by coverage, and the answer is the mean of the fullest bin. Opaque
// black when no pixel has any coverage.
std::array<float, 4> DominantColor(const std::vector<std::byte>& bgra);

// The renderer a queue runs its jobs with: titles, graphics and backdrops through the painters
// when a device is set; otherwise, or when they draw nothing, particle pictures from the CPU
// particle rasteriser, visualization pictures from the visualization plate painter on a private
// device, and for every other kind a flat swatch of the job's colour.
GeneratedClipRenderer MakeGeneratedClipRenderer(GeneratedClipPainters painters);

}  // namespace rhv::media
