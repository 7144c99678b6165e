#include "engine/previews/backdrop_preview_worker.h"

#include <utility>

#include "catalog/backdrops/backdrop_catalog.h"
#include "catalog/backdrops/backdrop_params.h"
#include "catalog/effects/make_effect.h"
#include "engine/effects/texture_look_packing.h"
#include "engine/layers/clip_composite_layer.h"

namespace rhv::media {

namespace {

constexpr std::int64_t kBackdropTicksPerSecond = 254016000000;
// Where a backdrop block carries its clock, in seconds (the packing's animation time).
constexpr std::size_t kBackdropTimeSlot = 5;
constexpr std::string_view kBackdropNotInCatalog = "That Backdrop is not in this build's catalog";

float BackdropSeconds(std::int64_t time) {
  return static_cast<float>(static_cast<double>(time) /
                            static_cast<double>(kBackdropTicksPerSecond));
}

void SetBackdropFailure(std::string& error, std::string_view text) {
  if (error.empty()) error = std::string(text);
}

std::string BackdropComposeFailure(const rhv::gfx::VideoCompositor& compositor,
                                   std::string_view fallback) {
  return compositor.LastError().empty() ? std::string(fallback) : compositor.LastError();
}

// A black, opaque solid of the tile's size centred on (x, y), carrying the backdrop's block.
rhv::gfx::CompositeLayer BackdropLayer(const rhv::gfx::EffectBlock& block, std::int32_t width,
                                       std::int32_t height, float x, float y) {
  rhv::gfx::CompositeLayer layer;
  layer.solid = true;
  layer.solidColor = {0.0f, 0.0f, 0.0f, 1.0f};
  layer.sourceWidth = width;
  layer.sourceHeight = height;
  layer.anchor = {width / 2.0f, height / 2.0f};
  layer.position = {x, y};
  layer.effects.push_back(rhv::engine::ToCompositeEffect(block));
  return layer;
}

rhv::gfx::CompositeRequest BackdropCompositeRequest(std::int32_t width, std::int32_t height,
                                                    bool transparent) {
  rhv::gfx::CompositeRequest request;
  request.width = width;
  request.height = height;
  request.transparent = transparent;
  request.blendSpace = 1;
  request.outputDepth = 8;
  return request;
}

// The composition an atlas call keeps between calls on its thread.
struct BackdropAtlasLayers {
  std::vector<std::int32_t> indices;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t columns = 0;
  rhv::gfx::CompositeRequest request;
  bool built = false;
};

BackdropAtlasLayers& ThreadAtlasLayers() {
  thread_local BackdropAtlasLayers layers;
  return layers;
}

}  // namespace

const std::vector<rhv::project::Effect>& BackdropPreviewEffects() {
  static const std::vector<rhv::project::Effect> effects = [] {
    // The program registers the backdrop defaults at start; a worker must not depend on that.
    rhv::project::RegisterBackdropDefaults();
    std::vector<rhv::project::Effect> list;
    for (const rhv::project::EffectType type : rhv::project::AllBackdropTypes()) {
      list.push_back(rhv::project::MakeEffect(type, 1));
    }
    return list;
  }();
  return effects;
}

const std::vector<rhv::gfx::EffectBlock>& BackdropPreviewBlocks() {
  static const std::vector<rhv::gfx::EffectBlock> blocks = [] {
    const std::vector<rhv::project::Effect>& effects = BackdropPreviewEffects();
    std::vector<rhv::gfx::EffectBlock> list;
    list.reserve(effects.size());
    for (std::size_t i = 0; i < effects.size(); ++i) {
      list.push_back(rhv::engine::PackBackdropEffect(effects[i], 0, 0, i + 1));
    }
    return list;
  }();
  return blocks;
}

bool BackdropPreviewBlock(std::int32_t index, std::int64_t time, rhv::gfx::EffectBlock& block) {
  const std::vector<rhv::gfx::EffectBlock>& blocks = BackdropPreviewBlocks();
  if (index < 0 || static_cast<std::size_t>(index) >= blocks.size()) return false;
  block = blocks[static_cast<std::size_t>(index)];
  block.p[kBackdropTimeSlot] = BackdropSeconds(time);
  return true;
}

std::optional<VideoFrame> RenderBackdropPreview(const PictureComposeStep& compose,
                                                rhv::gfx::VideoCompositor& compositor,
                                                std::int32_t index, std::int64_t time,
                                                std::int32_t width, std::int32_t height,
                                                std::string& error) {
  rhv::gfx::EffectBlock block;
  if (!BackdropPreviewBlock(index, time, block)) {
    SetBackdropFailure(error, kBackdropNotInCatalog);
    return std::nullopt;
  }
  rhv::gfx::CompositeRequest request = BackdropCompositeRequest(width, height, false);
  request.ditherSeed = TileFrameSeed(index);
  request.layers.push_back(BackdropLayer(block, width, height, width / 2.0f, height / 2.0f));
  const rhv::gfx::CompositeResult composed = compose(compositor, request);
  if (!composed.ok) {
    SetBackdropFailure(
        error, BackdropComposeFailure(compositor, "A Backdrop preview returned no surface"));
    return std::nullopt;
  }
  return ComposedTilePicture(composed);
}

std::optional<VideoFrame> RenderBackdropAtlas(const PictureComposeStep& compose,
                                              rhv::gfx::VideoCompositor& compositor,
                                              const std::vector<std::int32_t>& indices,
                                              std::int64_t time, std::int32_t width,
                                              std::int32_t height, std::int32_t columns,
                                              std::string& error) {
  if (indices.empty() || columns < 1) return std::nullopt;
  BackdropAtlasLayers& kept = ThreadAtlasLayers();
  if (!kept.built || kept.indices != indices || kept.width != width || kept.height != height ||
      kept.columns != columns) {
    kept = BackdropAtlasLayers{};
    const auto count = static_cast<std::int32_t>(indices.size());
    const std::int32_t rows = (count + columns - 1) / columns;
    rhv::gfx::CompositeRequest request =
        BackdropCompositeRequest(columns * width, rows * height, true);
    for (std::int32_t i = 0; i < count; ++i) {
      rhv::gfx::EffectBlock block;
      if (!BackdropPreviewBlock(indices[static_cast<std::size_t>(i)], 0, block)) {
        SetBackdropFailure(error, kBackdropNotInCatalog);
        return std::nullopt;
      }
      request.layers.push_back(BackdropLayer(
          block, width, height, static_cast<float>(width * (i % columns)) + width / 2.0f,
          static_cast<float>(height * (i / columns)) + height / 2.0f));
    }
    kept.indices = indices;
    kept.width = width;
    kept.height = height;
    kept.columns = columns;
    kept.request = std::move(request);
    kept.built = true;
  }
  kept.request.ditherSeed = static_cast<float>(time & 1023) / 1024.0f;
  const float seconds = BackdropSeconds(time);
  for (rhv::gfx::CompositeLayer& layer : kept.request.layers) {
    for (rhv::gfx::CompositeEffect& effect : layer.effects)
      effect.params[kBackdropTimeSlot] = seconds;
  }
  const rhv::gfx::CompositeResult composed = compose(compositor, kept.request);
  if (!composed.ok) {
    SetBackdropFailure(error,
                       BackdropComposeFailure(compositor, "A Backdrop atlas returned no surface"));
    return std::nullopt;
  }
  return ComposedTilePicture(composed);
}

BackdropPreviewWorker::BackdropPreviewWorker(PictureComposeStep compose)
    : compose_(compose ? std::move(compose)
                       : PictureComposeStep([](rhv::gfx::VideoCompositor& compositor,
                                               const rhv::gfx::CompositeRequest& request) {
                           // Submitted, not awaited: the wall shows the tiles a frame later.
                           return compositor.Compose(request, false);
                         })),
      worker_(
          BackdropWorkerSettings(),
          [this](BackdropPreviewRequest& request, const std::shared_ptr<crl::ui::GraphicsDevice>&,
                 Worker::RenderContext& context) { Render(request, context); },
          [this](const std::shared_ptr<crl::ui::GraphicsDevice>& device) { Attach(device); }) {}

void BackdropPreviewWorker::Attach(const std::shared_ptr<crl::ui::GraphicsDevice>& device) {
  compositor_.SetGraphicsDevice(device);
  readAhead_.reset();
  prediction_.reset();
}

void BackdropPreviewWorker::Render(BackdropPreviewRequest& request,
                                   Worker::RenderContext& context) {
  const std::int32_t width = ClampTileSide(request.tileWidth, 512);
  const std::int32_t height = ClampTileSide(request.tileHeight, 512);
  const AtlasKey asked{request.ids, request.atlasTime, width, height};
  bool stale = context.IsStale();
  if (!stale) {
    BackdropPreviewResult result;
    if (!request.ids.empty()) {
      std::optional<VideoFrame> atlas;
      if (readAhead_ && readAhead_->first == asked) atlas = std::move(readAhead_->second);
      readAhead_.reset();
      if (!atlas) {
        atlas = RenderBackdropAtlas(compose_, compositor_, request.ids, request.atlasTime, width,
                                    height, kBackdropAtlasColumns, result.error);
      }
      if (atlas) {
        for (std::size_t i = 0; i < request.ids.size(); ++i) {
          const auto cell = static_cast<std::int32_t>(i);
          result.tiles.push_back({request.ids[i], *atlas, width * (cell % kBackdropAtlasColumns),
                                  height * (cell / kBackdropAtlasColumns), width, height});
        }
      }
      stale = context.IsStale();
    }
    if (!stale) {
      if (request.focusIndex >= 0) {
        if (auto focus =
                RenderBackdropPreview(compose_, compositor_, request.focusIndex, request.focusTime,
                                      2 * width, 2 * height, result.error)) {
          result.focusIndex = request.focusIndex;
          result.focusPicture = std::move(*focus);
        }
      }
      context.Post(std::move(result));
    }
  }

  // An animation asks for the atlas of the next 1/30 s step next: draw it now.
  const bool continues = prediction_ && *prediction_ == asked;
  AtlasKey next{request.ids, request.atlasTime + kBackdropAnimationStep, width, height};
  prediction_ = next;
  if (continues && !stale && request.focusIndex < 0 && !request.ids.empty() && !context.IsStale()) {
    std::string ignored;
    if (auto atlas = RenderBackdropAtlas(compose_, compositor_, next.ids, next.time, width, height,
                                         kBackdropAtlasColumns, ignored)) {
      readAhead_.emplace(std::move(next), std::move(*atlas));
    }
  }
}

}  // namespace rhv::media
