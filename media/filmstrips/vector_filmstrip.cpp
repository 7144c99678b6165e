#include "media/filmstrips/vector_filmstrip.h"

#include <mutex>
#include <utility>

#include "media/filmstrips/cancel_flag.h"
#include "media/filmstrips/filmstrip_builder.h"
#include "media/import/import_classification.h"
#include "platform/text/fail_with.h"

namespace rhv::media {

using crl::platform::FailWith;

namespace {

std::mutex& RenderersMutex() {
  static std::mutex mutex;
  return mutex;
}

VectorFilmstripRenderers& Renderers() {
  static VectorFilmstripRenderers renderers;
  return renderers;
}

bool Usable(const VectorRaster& raster, std::int32_t width, std::int32_t height) {
  // A raster of another size than asked for would be read past its end.
  return raster.pixels && raster.width == width && raster.height == height &&
         raster.stride >= width * 4 &&
         raster.pixels->size() >=
             static_cast<std::size_t>(raster.stride) * static_cast<std::size_t>(height);
}

std::string RenderError(const VectorRaster& raster) {
  if (!raster.error.empty()) return raster.error;
  return "The vector media could not be drawn at the filmstrip size.";
}

}  // namespace

VectorFilmstripRenderers CurrentVectorFilmstripRenderers() {
  std::lock_guard lock(RenderersMutex());
  return Renderers();
}

void InstallVectorFilmstripRenderers(VectorFilmstripRenderers renderers) {
  std::lock_guard lock(RenderersMutex());
  Renderers() = std::move(renderers);
}

bool BuildVectorFilmstrip(const rhv::project::MediaItem& item, const std::u16string& cachePath,
                          const FilmstripTileCallback& onTile, const std::atomic<bool>* cancel,
                          std::string* error, std::int32_t requested) {
  if (Cancelled(cancel)) return false;
  enum class Kind { Lottie, AnimatedSvg, StillSvg };
  Kind kind = Kind::StillSvg;
  if (IsLottieFile(item.path)) {
    kind = Kind::Lottie;
  } else if (IsSvgPath(item.path) && !item.stillImage) {
    kind = Kind::AnimatedSvg;
  }
  const FilmstripInfo plan = PlanFilmstrip(item, kind == Kind::StillSvg ? 1 : requested);
  if (plan.count == 0)
    return FailWith(error, "The vector media has no usable filmstrip dimensions or duration.");
  const bool oddTurn = plan.rotation == 90 || plan.rotation == 270;
  const std::int32_t renderWidth = oddTurn ? plan.height : plan.width;
  const std::int32_t renderHeight = oddTurn ? plan.width : plan.height;

  const VectorFilmstripRenderers renderers = CurrentVectorFilmstripRenderers();
  VectorFrameSource source;
  VectorRaster still;
  std::string loadError;
  if (kind == Kind::StillSvg) {
    if (!renderers.rasterizeSvgFile) return FailWith(error, "No SVG renderer is available.");
    still = renderers.rasterizeSvgFile(item.path, renderWidth, renderHeight);
    if (!Usable(still, renderWidth, renderHeight)) return FailWith(error, RenderError(still));
  } else {
    const auto& load = kind == Kind::Lottie ? renderers.loadLottie : renderers.loadSvgAnimation;
    if (!load) {
      return FailWith(error, kind == Kind::Lottie ? "No Lottie renderer is available."
                                                  : "No SVG renderer is available.");
    }
    source = load(item.path, renderWidth, renderHeight, &loadError);
    if (!source) {
      return FailWith(error,
                      loadError.empty() ? "The vector media could not be loaded." : loadError);
    }
  }

  FilmstripFileWriter writer;
  bool headerFailed = false;
  if (!writer.Create(cachePath, plan, item, &headerFailed)) {
    return FailWith(error, "The filmstrip cache file could not be created.");
  }
  if (headerFailed) return FailWith(error, "The filmstrip header could not be written.");
  const std::size_t tileBytes =
      static_cast<std::size_t>(plan.width) * static_cast<std::size_t>(plan.height) * 4;
  for (std::int32_t i = 0; i < plan.count; ++i) {
    if (Cancelled(cancel)) return false;
    const std::int64_t t = i * plan.interval;
    const VectorRaster raster = kind == Kind::StillSvg ? still : source(t);
    if (!Usable(raster, renderWidth, renderHeight)) return FailWith(error, RenderError(raster));
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(tileBytes);
    if (!RotateBgra(raster.pixels->data(), renderWidth, renderHeight, raster.stride, pixels->data(),
                    plan.width * 4, plan.rotation)) {
      return FailWith(error, "The vector filmstrip tile could not be rotated.");
    }
    if (Cancelled(cancel)) return false;
    if (!writer.WriteTileBytes(i, pixels->data()))
      return FailWith(error, "The vector filmstrip tile could not be written.");
    const crl::Color accent = AccentColor(pixels->data(), plan.width, plan.height, plan.width * 4);
    if (!writer.CommitTile(i, PackAccentColor(accent))) {
      return FailWith(error, "The filmstrip progress header could not be written.");
    }
    if (onTile) onTile(FilmstripTile{i, t, plan.width, plan.height, std::move(pixels)});
  }
  return true;
}

}  // namespace rhv::media
