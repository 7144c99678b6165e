#include "engine/previews/particle_preview_worker.h"

#include <algorithm>
#include <exception>

#include "graphics/particles/particle_presets.h"
#include "graphics/particles/particle_settings.h"
#include "graphics/particles/particle_simulation.h"

namespace rhv::media {

namespace {

constexpr std::size_t kParticleMaxTiles = 64;
constexpr std::size_t kParticleCachePictures = 64;
constexpr std::uint64_t kParticleCacheBytes = 25165824;
constexpr std::int64_t kParticleTicksPerSecond = 254016000000;
constexpr std::string_view kParticlePresetMissing = "A Particle preview preset is unavailable.";

std::int32_t ParticlePresetCount() {
  return static_cast<std::int32_t>(rhv::project::ParticlePresetSummaries().size());
}

}  // namespace

std::string ParticlePreviewKey(std::int32_t index, std::int64_t time, std::int32_t width,
                               std::int32_t height) {
  return std::to_string(index) + ":" + std::to_string(time) + ":" + std::to_string(width) + "x" +
         std::to_string(height);
}

ParticlePreviewTile RenderParticlePreview(rhv::gfx::ParticleRasterScratch& scratch,
                                          std::int32_t preset, std::int64_t time,
                                          std::int32_t width, std::int32_t height) {
  const rhv::project::Effect effect = rhv::project::MakeParticlePresetParameters(preset, 1);
  rhv::project::ParticleSettings settings;
  rhv::gfx::PrepareParticlePreviewSettings(
      settings, rhv::project::ResolveParticleSettings(effect, time), height);
  auto pixels = std::make_shared<std::vector<std::uint8_t>>(
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  rhv::gfx::RasterizeParticles(scratch, settings,
                               static_cast<double>(time) / static_cast<double>(kParticleTicksPerSecond),
                               rhv::project::IsAdditiveParticleBlend(settings.blendMode),
                               pixels->data(), width, height);
  ParticlePreviewTile tile;
  tile.width = width;
  tile.height = height;
  tile.stride = width * 4;
  tile.pixels = std::move(pixels);
  return tile;
}

ParticlePreviewWorker::ParticlePreviewWorker(Drawer draw)
    : draw_(draw ? std::move(draw) : Drawer(RenderParticlePreview)),
      worker_(ParticleWorkerSettings(),
              [this](ParticlePreviewRequest& request, const std::shared_ptr<ParticlePreviewNoDevice>&,
                     Worker::RenderContext& context) { Render(request, context); }) {}

std::string ParticlePreviewWorker::Draw(std::int32_t index, std::int64_t time, std::int32_t width,
                                        std::int32_t height, ParticlePreviewTile& picture) {
  // The drawer reports failures by throwing; one failed picture must not end the worker.
  try {
    picture = draw_(scratch_, index, time, width, height);
    picture.index = index;
    return {};
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return std::string(ParticleWorkerSettings().renderFailedText);
  }
}

void ParticlePreviewWorker::Render(ParticlePreviewRequest& request,
                                   Worker::RenderContext& context) {
  const std::int32_t width = std::clamp(request.tileWidth, 16, 512);
  const std::int32_t height = std::clamp(request.tileHeight, 16, 512);
  const std::int32_t presets = ParticlePresetCount();
  const std::size_t count = std::min(request.ids.size(), kParticleMaxTiles);
  ParticlePreviewResult result;
  result.tileTime = request.tileTime;
  result.focusIndex = request.focusIndex;
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t index = request.ids[i];
    if (index < 0 || index >= presets) {
      result.error = kParticlePresetMissing;
      continue;
    }
    const std::string key = ParticlePreviewKey(index, request.tileTime, width, height);
    auto found = cache_.find(key);
    if (found == cache_.end()) {
      ParticlePreviewTile picture;
      std::string failure = Draw(index, request.tileTime, width, height, picture);
      if (!failure.empty()) {
        result.error = std::move(failure);
        continue;
      }
      const std::uint64_t bytes = picture.pixels ? picture.pixels->size() : 0;
      while (!cache_.empty() && (cache_.size() >= kParticleCachePictures ||
                                 cachedBytes_ + bytes > kParticleCacheBytes)) {
        const auto oldest = cache_.find(order_.front());
        cachedBytes_ -= oldest->second.bytes;
        cache_.erase(oldest);
        order_.pop_front();
      }
      found = cache_.emplace(key, Cached{picture, bytes}).first;
      order_.push_back(key);
      cachedBytes_ += bytes;
    }
    ParticlePreviewTile tile = found->second.picture;
    tile.index = index;
    result.tiles.push_back(std::move(tile));
  }
  result.settled = !request.ids.empty() && (result.tiles.size() == count || !result.error.empty());
  if (context.IsStale()) {
    // A superseded request still hands over its tiles; only the focus follows the newest.
    context.Post(std::move(result));
    return;
  }
  if (request.focusIndex >= 0) {
    if (request.focusIndex < presets) {
      ParticlePreviewTile focus;
      std::string failure =
          Draw(request.focusIndex, request.focusTime, std::clamp(request.focusWidth, 16, 1920),
               std::clamp(request.focusHeight, 16, 1080), focus);
      if (failure.empty()) {
        result.focusWidth = focus.width;
        result.focusHeight = focus.height;
        result.focusStride = focus.stride;
        result.focusPixels = std::move(focus.pixels);
      } else {
        result.error = std::move(failure);
      }
    } else {
      result.error = kParticlePresetMissing;
    }
  }
  context.Post(std::move(result));
}

}  // namespace rhv::media
