#include "engine/previews/picture_preview_workers.h"

#include <algorithm>
#include <optional>

#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"
#include "catalog/looks/look_presets.h"
#include "engine/effects/effect_blocks.h"
#include "engine/effects/texture_look_packing.h"
#include "engine/layers/clip_composite_layer.h"
#include "engine/previews/effect_preview_sources.h"
#include "engine/render/plan_renderer.h"

namespace rhv::media {

namespace {

constexpr std::int32_t kLookEffectType = 18;

bool PicturePreviewSourceUsable(const VideoFrame& frame) {
  return frame.texture != nullptr && frame.width >= 1 && frame.height >= 1;
}

rhv::gfx::CompositeResult PicturePreviewCompose(rhv::gfx::VideoCompositor& compositor,
                                                const rhv::gfx::CompositeRequest& request) {
  return compositor.Compose(request, true);
}

// A tile-sized, opaque, 8-bit composition of one layer; the galleries blend in gamma space.
rhv::gfx::CompositeRequest PicturePreviewRequestOf(rhv::gfx::CompositeLayer layer,
                                                   std::int32_t width, std::int32_t height,
                                                   float seed) {
  rhv::gfx::CompositeRequest request;
  request.width = width;
  request.height = height;
  request.transparent = false;
  request.ditherSeed = seed;
  request.blendSpace = 1;
  request.outputDepth = 8;
  request.layers.push_back(std::move(layer));
  return request;
}

// The compositor's own text when it gave one.
std::string PicturePreviewFailure(const rhv::gfx::VideoCompositor& compositor,
                                  std::string_view fallback) {
  return compositor.LastError().empty() ? std::string(fallback) : compositor.LastError();
}

GalleryWorkerSettings EffectWorkerWithSourceCheck() {
  // The effect worker answers an unusable source picture before it looks for a device.
  GalleryWorkerSettings settings = EffectWorkerSettings();
  settings.needsDevice = false;
  return settings;
}

// The Look effect with the look's values, its defaults for an index outside the catalogue.
rhv::project::Effect LookPreviewEffect(std::int32_t look) {
  rhv::project::Effect effect = rhv::project::MakeEffect(
      rhv::project::ToEffectType(static_cast<std::uint32_t>(kLookEffectType)), 1);
  const auto& presets = rhv::project::LookPresets();
  if (look < 0 || look >= static_cast<std::int32_t>(presets.size())) return effect;
  for (const rhv::project::LookOverride& value :
       presets[static_cast<std::size_t>(look)].overrides) {
    if (rhv::project::EffectParam* param =
            rhv::project::FindEffectParam(effect.params, value.parameter)) {
      param->value = rhv::project::Curve(value.value);
    }
  }
  return effect;
}

}  // namespace

VideoFrame ComposedTilePicture(const rhv::gfx::CompositeResult& composed) {
  VideoFrame picture;
  picture.width = composed.width;
  picture.height = composed.height;
  picture.onGpu = true;
  picture.layout = kLayoutBgra8;
  picture.texture = std::shared_ptr<void>(std::const_pointer_cast<void>(composed.output.owner),
                                          composed.output.texture);
  return picture;
}

EffectPreviewWorker::EffectPreviewWorker(PictureComposeStep compose)
    : compose_(compose ? std::move(compose) : PictureComposeStep(PicturePreviewCompose)),
      worker_(
          EffectWorkerWithSourceCheck(),
          [this](PicturePreviewRequest& request,
                 const std::shared_ptr<crl::ui::GraphicsDevice>& device,
                 Worker::RenderContext& context) { Render(request, device != nullptr, context); },
          [this](const std::shared_ptr<crl::ui::GraphicsDevice>& device) {
            compositor_.SetGraphicsDevice(device);
          }) {}

void EffectPreviewWorker::Render(PicturePreviewRequest& request, bool hasDevice,
                                 Worker::RenderContext& context) {
  EffectPreviewResult result;
  if (!PicturePreviewSourceUsable(request.source)) {
    context.Post(std::move(result));
    return;
  }
  if (!hasDevice) {
    result.error = std::string(EffectWorkerSettings().noDeviceText);
    context.Post(std::move(result));
    return;
  }
  const std::int32_t width = ClampTileSide(request.tileWidth, 0);
  const std::int32_t height = ClampTileSide(request.tileHeight, 0);

  // Cover the tile with the source once; every tile is then composed from this small picture.
  rhv::gfx::CompositeLayer cover = rhv::engine::FrameLayer(request.source, width, height);
  const float scale =
      std::max(static_cast<float>(width) / static_cast<float>(request.source.width),
               static_cast<float>(height) / static_cast<float>(request.source.height));
  cover.scale = {scale, scale};
  const rhv::gfx::CompositeResult scaled =
      compose_(compositor_, PicturePreviewRequestOf(std::move(cover), width, height, 0.0f));
  if (!scaled.ok) {
    result.error = PicturePreviewFailure(compositor_, "Effect preview scaling returned no surface");
    context.Post(std::move(result));
    return;
  }
  const VideoFrame base = ComposedTilePicture(scaled);

  for (const std::int32_t type : request.ids) {
    if (context.IsStale()) break;
    if (!IsEffectPreviewable(type)) continue;
    rhv::engine::ProgramLayer layer;
    layer.clip = MakeEffectPreviewClip(type, width, height);
    const rhv::engine::EffectBlockFrame frame{.sourceTick = 0,
                                              .surfaceWidth = width,
                                              .surfaceHeight = height,
                                              .clipTick = 0,
                                              .sequenceTick = 0};
    const std::vector<rhv::gfx::EffectBlock> blocks =
        rhv::engine::BuildEffectBlocks(layer.clip, layer, frame, std::nullopt, {});
    if (blocks.empty()) continue;  // the effect draws nothing on its own
    rhv::gfx::CompositeLayer tile = rhv::engine::FrameLayer(base, width, height);
    for (const rhv::gfx::EffectBlock& block : blocks) {
      tile.effects.push_back(rhv::engine::ToCompositeEffect(block));
    }
    const rhv::gfx::CompositeResult composed = compose_(
        compositor_, PicturePreviewRequestOf(std::move(tile), width, height, TileFrameSeed(type)));
    if (composed.ok) {
      result.tiles.push_back({type, ComposedTilePicture(composed)});
    } else if (result.error.empty()) {
      result.error = PicturePreviewFailure(compositor_, "An effect preview returned no surface");
    }
  }
  context.Post(std::move(result));
}

LookPreviewWorker::LookPreviewWorker(PictureComposeStep compose)
    : compose_(compose ? std::move(compose) : PictureComposeStep(PicturePreviewCompose)),
      worker_(
          LookWorkerSettings(),
          [this](PicturePreviewRequest& request, const std::shared_ptr<crl::ui::GraphicsDevice>&,
                 Worker::RenderContext& context) { Render(request, context); },
          [this](const std::shared_ptr<crl::ui::GraphicsDevice>& device) {
            compositor_.SetGraphicsDevice(device);
          }) {}

void LookPreviewWorker::Render(PicturePreviewRequest& request, Worker::RenderContext& context) {
  // A throw from here on reaches the shared worker, which answers with a final result carrying
  // no tiles and the failure, as a failed request must.
  LookPreviewResult final;
  const std::int32_t width = ClampTileSide(request.tileWidth, 0);
  const std::int32_t height = ClampTileSide(request.tileHeight, 0);

  rhv::gfx::CompositeLayer base;
  if (PicturePreviewSourceUsable(request.source)) {
    base = rhv::engine::FrameLayer(request.source, width, height);  // stretched, aspect not kept
  } else {
    base.solid = true;
    base.solidColor = {0.45f, 0.45f, 0.46f, 1.0f};
    base.sourceWidth = width;
    base.sourceHeight = height;
    base.anchor = {width / 2.0f, height / 2.0f};
    base.position = {width / 2.0f, height / 2.0f};
  }
  const rhv::gfx::CompositeResult based =
      compose_(compositor_, PicturePreviewRequestOf(std::move(base), width, height, 0.0f));
  if (!based.ok) {
    final.error = PicturePreviewFailure(compositor_, "Look preview scaling returned no surface");
    context.Post(std::move(final));
    return;
  }
  const VideoFrame picture = ComposedTilePicture(based);

  for (const std::int32_t look : request.ids) {
    if (context.IsStale()) return;  // a superseded request ends without its final result
    rhv::gfx::CompositeLayer tile = rhv::engine::FrameLayer(picture, width, height);
    tile.effects.push_back(rhv::engine::ToCompositeEffect(
        rhv::engine::PackLookEffect(LookPreviewEffect(look), 0, 0, 0)));
    const rhv::gfx::CompositeResult composed = compose_(
        compositor_, PicturePreviewRequestOf(std::move(tile), width, height, TileFrameSeed(look)));
    if (!composed.ok) {
      if (final.error.empty()) {
        final.error = PicturePreviewFailure(compositor_, "A Look preview returned no surface");
      }
      continue;
    }
    PreviewTile done{look, ComposedTilePicture(composed)};
    LookPreviewResult partial;
    partial.final = false;
    partial.tiles.push_back(done);
    context.Post(std::move(partial));
    final.tiles.push_back(std::move(done));
  }
  context.Post(std::move(final));
}

}  // namespace rhv::media
