#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "media/filmstrips/filmstrip_file.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// One rendered picture of vector media: BGRA rows; a raster without pixels or with a side below 1
// is a failed render, whose `error` says why.
struct VectorRaster {
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
  std::string error;
  std::vector<std::string> warnings;
};

// Renders a loaded document at a time in ticks.
using VectorFrameSource = std::function<VectorRaster(std::int64_t ticks)>;

// How vector media is drawn. The vector media code sits above this layer and installs these at
// start-up; until then vector filmstrips fail with a message. A loader returns an empty source
// with `error` set when the document cannot be used.
struct VectorFilmstripRenderers {
  std::function<VectorFrameSource(std::u16string_view path, std::int32_t width, std::int32_t height,
                                  std::string* error)>
      loadLottie;
  std::function<VectorFrameSource(std::u16string_view path, std::int32_t width, std::int32_t height,
                                  std::string* error)>
      loadSvgAnimation;
  std::function<VectorRaster(std::u16string_view path, std::int32_t width, std::int32_t height)>
      rasterizeSvgFile;
};

// Replaces the process-wide renderers (an empty member leaves that kind undrawable).
void InstallVectorFilmstripRenderers(VectorFilmstripRenderers renderers);
VectorFilmstripRenderers CurrentVectorFilmstripRenderers();

// The filmstrip of a Lottie document, an animated SVG or a still SVG (one tile), rendered at the
// tile size turned to the decoded orientation. True only when every tile was built; the first
// failure ends the build, so the tiles-done count is always the number of tiles in the file.
bool BuildVectorFilmstrip(const rhv::project::MediaItem& item, const std::u16string& cachePath,
                          const FilmstripTileCallback& onTile, const std::atomic<bool>* cancel,
                          std::string* error, std::int32_t requested);

}  // namespace rhv::media
