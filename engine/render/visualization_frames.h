#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "audio/features/feature_track.h"
#include "gpu/plates/visualization_plate_painter.h"
#include "project/records/effect.h"

// The numbers a Music Visualization frame is drawn from: settings, spectrum bands, levels,
// waveform and beat timing, taken from the clip's audio features or, without them, made up from
// the time so that every style still moves.
namespace rhv::engine {

using VisualizationPalette = std::array<std::array<float, 4>, 256>;

// What the caller adds to the effect's settings for one frame.
struct VisualizationInputs {
  double audioSeconds = 0.0;  // where in the clip's audio media the frame is taken
  double clipSeconds = 0.0;   // what drives made-up motion
  std::int32_t renderWidth = 0;
  const crl::audio::BeatGrid* beatGrid = nullptr;  // else the track's own
};

// Fills the frame; missing data only leaves parts of it empty.
void BuildVisualizationFrame(rhv::gfx::VisualizationFrame& frame,
                             const crl::audio::FeatureTrack* track,
                             const rhv::project::VisualizationSettings& settings,
                             const VisualizationInputs& inputs,
                             const VisualizationPalette& palette);

// 256 colours along the effect's "Color" gradient at the tick; the default ramp for a gradient
// without stops.
VisualizationPalette BakeVisualizationPalette(const rhv::project::Gradient& gradient,
                                              std::int64_t tick);

// Made-up band values at motion time `t` for band positions shifted by `offset`.
void SynthesizeVisualizationBands(const rhv::project::VisualizationSettings& settings, double t,
                                  double offset, std::span<float> out);

}  // namespace rhv::engine
