#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalog/music_visualization/visualization_settings.h"
#include "gpu/device/graphics_device.h"
#include "gpu/software/resource.h"

namespace rhv::gfx {

// One frame of a music visualization: the effect's resolved settings, then what the program
// renderer derived from the clip's audio features for the frame's time.
struct VisualizationFrame : rhv::project::VisualizationSettings {
  std::vector<float> bandLevels;
  std::vector<float> peakHoldLevels;
  std::vector<float> leftLevels;
  std::vector<float> rightLevels;
  std::vector<float> history;                     // rows x bands, newest row first
  std::vector<std::pair<float, float>> waveform;  // (low, high) per point
  std::int32_t playheadColumn = 0;
  // level, peak, low, mid and high (scaled by the sensitivity), and the onset strength
  std::array<float, 6> levels{};
  bool beatActive = false;
  double beatPhase = 0.0;
  double timeSinceBeat = 0.0;
  double timeToNextBeat = 0.0;
  double beatPeriod = 0.5;
  std::int64_t beatIndex = -1;
  std::vector<float> recentBeatAges;  // newest first, at most 4
  std::vector<std::int64_t> recentBeatIndices;
  double time = 0.0;
  std::array<std::array<float, 4>, 256> palette{};
  std::uint8_t flags = 0;
};

// The shader's constant block: eleven four-float vectors.
struct VisualizationConstants {
  float frame[4];
  float counts[4];
  float levels[4];
  float shape[4];
  float options[4];
  float beat[4];
  float detail[4];
  float motion[4];
  float tuning[4];
  float edge1[4];
  float edge2[4];
};
static_assert(sizeof(VisualizationConstants) == 176);

inline constexpr std::uint32_t kAudioDataWidth = 128;
inline constexpr std::uint32_t kAudioDataHeight = 164;

// The block and the 128 x 164 texels of four floats the shader reads, made from a frame.
VisualizationConstants PackVisualizationConstants(const VisualizationFrame& frame,
                                                  std::int32_t width, std::int32_t height);
void PackVisualizationAudioData(const VisualizationFrame& frame, std::vector<float>& texels);

// A white to warm cream ramp, for effects without a "Color" gradient.
void DefaultVisualizationPalette(std::array<std::array<float, 4>, 256>& palette);
// The size to paint a style's plate at for a sequence: taller pictures are scaled down to 2160
// (1080 for the heavy styles 4, 5, 7 and 32).
std::pair<std::int32_t, std::int32_t> VisualizationPlateSize(std::int32_t style, std::int32_t width,
                                                             std::int32_t height);

struct VisualizationSurface;

struct VisualizationResult {
  crl::gpu::soft::Resource* texture = nullptr;
  std::shared_ptr<VisualizationSurface> surface;  // holding it keeps the pool from reusing it
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool ok = false;
};

// Paints music-visualization plates into 8-bit BGRA textures on the shared graphics device:
// one full-frame draw per plate, from a pool of at most 40 surfaces (256 MiB together). Used by
// one thread at a time.
class VisualizationPlatePainter {
 public:
  VisualizationPlatePainter();
  ~VisualizationPlatePainter();
  VisualizationPlatePainter(const VisualizationPlatePainter&) = delete;
  VisualizationPlatePainter& operator=(const VisualizationPlatePainter&) = delete;

  // Another device starts the painter over; the same device changes nothing.
  void SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device);
  VisualizationResult Render(const VisualizationFrame& frame, std::int32_t width,
                             std::int32_t height);
  // Paints into width x height x 4 bytes of top-down BGRA; all zero when painting fails. Without
  // a device the painter makes a private one.
  void RenderToPixels(const VisualizationFrame& frame, std::uint8_t* destination,
                      std::int32_t width, std::int32_t height);
  const std::string& LastError() const;
  std::size_t PoolSize() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace rhv::gfx
