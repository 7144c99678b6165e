#include "gpu/generated_clips/generated_clip_pictures.h"

#include <algorithm>
#include <utility>

#include "catalog/music_visualization/visualization_settings.h"
#include "gpu/particles/particle_rasterizer.h"
#include "graphics/particles/particle_simulation.h"
#include "gpu/plates/visualization_plate_painter.h"

namespace rhv::media {
namespace {

constexpr std::int32_t kTitleKind = 2;
constexpr std::int32_t kGraphicKind = 6;
constexpr std::int32_t kVisualizationKind = 8;
constexpr std::int32_t kBackdropKind = 9;
constexpr std::int32_t kParticleKind = 10;
constexpr project::EffectType kMusicVisualization{40};

class Pictures {
 public:
  explicit Pictures(GeneratedClipPainters painters) : painters_(std::move(painters)) {}

  GeneratedClipThumbnail Render(const GeneratedClipJob& job,
                                const std::shared_ptr<crl::ui::GraphicsDevice>& device) {
    const std::int32_t width = GeneratedClipPictureWidth(job.key.height);
    const std::int32_t height = GeneratedClipPictureHeight(job.key.height);
    std::vector<std::byte> bgra;
    const bool drawn = (device != nullptr && DrawOnDevice(job, *device, width, height, bgra)) ||
                       DrawWithoutDevice(job, width, height, bgra);
    if (!drawn) return RenderSwatch(job);
    GeneratedClipThumbnail thumbnail;
    thumbnail.key = job.key;
    thumbnail.width = width;
    thumbnail.height = height;
    thumbnail.color = DominantColor(bgra);
    thumbnail.pixels = std::make_shared<const std::vector<std::byte>>(std::move(bgra));
    return thumbnail;
  }

 private:
  static std::size_t Bytes(std::int32_t width, std::int32_t height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  }

  bool DrawOnDevice(const GeneratedClipJob& job, crl::ui::GraphicsDevice& device,
                    std::int32_t width, std::int32_t height, std::vector<std::byte>& bgra) {
    const GeneratedClipDevicePainter* painter = nullptr;
    switch (job.key.kind) {
      case kTitleKind:
        painter = &painters_.title;
        break;
      case kGraphicKind:
        painter = &painters_.graphic;
        break;
      case kBackdropKind:
        painter = &painters_.backdrop;
        break;
      default:
        return false;
    }
    if (!*painter) return false;
    bgra.clear();
    // A painter that answers with the wrong number of bytes has drawn nothing usable.
    return (*painter)(job, device, width, height, bgra) && bgra.size() == Bytes(width, height);
  }

  bool DrawWithoutDevice(const GeneratedClipJob& job, std::int32_t width, std::int32_t height,
                         std::vector<std::byte>& bgra) {
    if (job.key.kind == kParticleKind) return DrawParticles(job, width, height, bgra);
    if (job.key.kind == kVisualizationKind) return DrawVisualization(job, width, height, bgra);
    return false;
  }

  bool DrawParticles(const GeneratedClipJob& job, std::int32_t width, std::int32_t height,
                     std::vector<std::byte>& bgra) {
    if (!painters_.particleSettings) return false;
    std::optional<project::ParticleSettings> read =
        painters_.particleSettings(job.particleParameters, kParticlePictureSeconds);
    if (!read) return false;
    project::ParticleSettings settings;
    gfx::PrepareParticlePreviewSettings(settings, std::move(*read), height);
    bgra.assign(Bytes(width, height), std::byte{0});
    gfx::RasterizeParticles(particleScratch_, settings, kParticlePictureSeconds,
                            project::IsAdditiveParticleBlend(settings.blendMode),
                            reinterpret_cast<std::uint8_t*>(bgra.data()), width, height);
    return true;
  }

  bool DrawVisualization(const GeneratedClipJob& job, std::int32_t width, std::int32_t height,
                         std::vector<std::byte>& bgra) {
    project::Effect effect;
    effect.type = kMusicVisualization;
    effect.params = job.visualizationParameters;
    // The picture has no sound to follow: the style's resting shape stands for the clip.
    gfx::VisualizationFrame frame;
    static_cast<project::VisualizationSettings&>(frame) =
        project::ResolveVisualizationSettings(effect, 0);
    gfx::DefaultVisualizationPalette(frame.palette);
    bgra.assign(Bytes(width, height), std::byte{0});
    visualizations_.RenderToPixels(frame, reinterpret_cast<std::uint8_t*>(bgra.data()), width,
                                   height);
    return visualizations_.LastError().empty();
  }

  GeneratedClipPainters painters_;
  gfx::ParticleRasterScratch particleScratch_;
  gfx::VisualizationPlatePainter visualizations_;
};

}  // namespace

std::array<float, 4> DominantColor(const std::vector<std::byte>& bgra) {
  // 4 bits a channel: close shades of one colour share a bin, so noise and gradients do not
  // split the dominant colour into many small counts.
  struct Bin {
    double weight = 0.0;  // the sum of the alphas
    double red = 0.0;     // premultiplied sums
    double green = 0.0;
    double blue = 0.0;
    std::uint64_t pixels = 0;
  };
  std::vector<Bin> bins(4096);
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
    const auto alpha = static_cast<std::uint32_t>(bgra[i + 3]);
    if (alpha == 0) continue;
    const auto straight = [&](std::size_t channel) {
      const auto value = static_cast<std::uint32_t>(bgra[i + channel]);
      return std::min<std::uint32_t>((value * 255 + alpha / 2) / alpha, 255);
    };
    const std::uint32_t index =
        ((straight(2) >> 4) << 8) | ((straight(1) >> 4) << 4) | (straight(0) >> 4);
    Bin& bin = bins[index];
    bin.weight += alpha;
    bin.red += static_cast<double>(bgra[i + 2]);
    bin.green += static_cast<double>(bgra[i + 1]);
    bin.blue += static_cast<double>(bgra[i + 0]);
    ++bin.pixels;
  }
  const auto fullest = std::max_element(
      bins.begin(), bins.end(), [](const Bin& a, const Bin& b) { return a.weight < b.weight; });
  if (fullest->weight <= 0.0) return {0.0f, 0.0f, 0.0f, 1.0f};
  const auto mean = [&](double sum) {
    return static_cast<float>(std::min(sum / fullest->weight, 1.0));
  };
  return {mean(fullest->red), mean(fullest->green), mean(fullest->blue),
          static_cast<float>(fullest->weight / (255.0 * static_cast<double>(fullest->pixels)))};
}

GeneratedClipRenderer MakeGeneratedClipRenderer(GeneratedClipPainters painters) {
  // The renderer runs on the one worker thread; the pictures object keeps the particle scratch
  // and the visualization surfaces from job to job.
  auto pictures = std::make_shared<Pictures>(std::move(painters));
  return [pictures](const GeneratedClipJob& job,
                    const std::shared_ptr<crl::ui::GraphicsDevice>& device) {
    return pictures->Render(job, device);
  };
}

}  // namespace rhv::media
