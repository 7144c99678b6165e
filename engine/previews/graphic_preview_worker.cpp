#include "engine/previews/graphic_preview_worker.h"

#include <algorithm>
#include <exception>

#include "engine/previews/generated_clip_keys.h"
#include "graphics/fonts/graphic_font_checks.h"
#include "ui/text/font_registry.h"

namespace rhv::media {

namespace {

constexpr std::size_t kGraphicCachePictures = 64;

std::optional<rhv::gfx::GraphicSurface> GraphicPreviewRender(
    rhv::gfx::GraphicRenderer& renderer, const rhv::gfx::GraphicRenderRequest& request) {
  return renderer.Render(request);
}

VideoFrame GraphicPreviewPicture(const rhv::gfx::GraphicSurface& surface) {
  VideoFrame picture;
  picture.width = surface.width;
  picture.height = surface.height;
  picture.displayWidth = surface.width;
  picture.displayHeight = surface.height;
  picture.onGpu = true;
  picture.layout = kLayoutBgra8;
  picture.texture =
      std::shared_ptr<void>(std::const_pointer_cast<void>(surface.lifetime), surface.texture);
  return picture;
}

GalleryWorkerSettings GraphicWorkerAnsweringFocus() {
  // Without a device the answer still names the focus package it was asked for.
  GalleryWorkerSettings settings = GraphicWorkerSettings();
  settings.needsDevice = false;
  return settings;
}

}  // namespace

std::string GraphicPreviewKey(const rhv::project::GraphicDefinition& definition, std::int32_t width,
                              std::int32_t height) {
  return definition.sourceHash + ":" + std::to_string(width) + "x" + std::to_string(height) + ":" +
         std::to_string(crl::ui::FontRegistryGeneration());
}

rhv::project::GraphicDefinition MakeGraphicPreviewDefinition(
    const rhv::project::GraphicDefinition& definition) {
  rhv::project::GraphicDefinition preview = definition;
  preview.id = 1;
  rhv::project::GraphicNode stage;
  stage.id = "preview-stage";
  stage.name = u"Preview Stage";
  stage.kind = rhv::project::GraphicNodeKind::Rectangle;
  stage.transform.positionX = rhv::project::Curve(definition.canvasWidth / 2.0);
  stage.transform.positionY = rhv::project::Curve(definition.canvasHeight / 2.0);
  stage.width = rhv::project::Curve(static_cast<double>(definition.canvasWidth));
  stage.height = rhv::project::Curve(static_cast<double>(definition.canvasHeight));
  stage.fill.kind = rhv::project::GraphicPaintKind::Solid;
  stage.fill.color.red = rhv::project::Curve(11.0 / 255.0);
  stage.fill.color.green = rhv::project::Curve(13.0 / 255.0);
  stage.fill.color.blue = rhv::project::Curve(16.0 / 255.0);
  stage.fill.color.alpha = rhv::project::Curve(1.0);
  preview.nodes.insert(preview.nodes.begin(), std::move(stage));
  return preview;
}

GraphicPreviewWorker::GraphicPreviewWorker(GraphicPackageList packages, GraphicDrawStep draw)
    : packages_(std::move(packages)),
      draw_(draw ? std::move(draw) : GraphicDrawStep(GraphicPreviewRender)),
      worker_(
          GraphicWorkerAnsweringFocus(),
          [this](GraphicPreviewRequest& request,
                 const std::shared_ptr<crl::ui::GraphicsDevice>& device,
                 Worker::RenderContext& context) { Render(request, device != nullptr, context); },
          [this](const std::shared_ptr<crl::ui::GraphicsDevice>& device) {
            renderer_.SetGraphicsDevice(device);
            cache_.clear();  // pictures of the old device
          }) {}

std::optional<VideoFrame> GraphicPreviewWorker::Draw(const rhv::project::GraphicDefinition& package,
                                                     std::int32_t width, std::int32_t height,
                                                     std::int64_t time, bool redrawText,
                                                     std::string& error) {
  const rhv::project::GraphicDefinition definition = MakeGraphicPreviewDefinition(package);
  rhv::gfx::GraphicRenderRequest request;
  request.width = width;
  request.height = height;
  request.time = time;
  request.noTextCache = redrawText ? 1 : 0;
  request.definition = &definition;
  rhv::project::GraphicInstance instance;  // the package's own values
  instance.definitionId = definition.id;
  request.instance = &instance;
  request.transparentBackground = false;
  std::optional<rhv::gfx::GraphicSurface> surface;
  std::string failure;
  // A throwing drawing fails only its own picture: left out, not cached, tried again next time.
  try {
    surface = draw_(renderer_, request);
    if (!surface || surface->texture == nullptr) failure = renderer_.LastError();
  } catch (const std::exception& thrown) {
    failure = thrown.what();
    if (failure.empty()) failure = std::string(GraphicWorkerSettings().renderFailedText);
  } catch (...) {
    failure = std::string(GraphicWorkerSettings().renderFailedText);
  }
  if (!surface || surface->texture == nullptr) {
    if (error.empty()) error = std::move(failure);
    return std::nullopt;
  }
  return GraphicPreviewPicture(*surface);
}

void GraphicPreviewWorker::Render(GraphicPreviewRequest& request, bool hasDevice,
                                  Worker::RenderContext& context) {
  GraphicPreviewResult result;
  result.focusIndex = request.focusIndex;
  if (!hasDevice) {
    result.error = std::string(GraphicWorkerSettings().noDeviceText);
    context.Post(std::move(result));
    return;
  }
  rhv::project::EnsureGraphicFontsRegistered();
  const std::vector<rhv::project::GraphicDefinition>& packages = packages_();
  const auto count = static_cast<std::int32_t>(packages.size());
  const std::int32_t width = ClampTileSide(request.tileWidth, 512);
  const std::int32_t height = ClampTileSide(request.tileHeight, 512);

  for (const std::int32_t id : request.ids) {
    if (context.IsStale()) break;
    if (id < 0 || id >= count) continue;
    const rhv::project::GraphicDefinition& package = packages[static_cast<std::size_t>(id)];
    const std::string key = GraphicPreviewKey(package, width, height);
    auto found = cache_.find(key);
    if (found == cache_.end()) {
      // No use order is kept: a full cache starts over.
      if (cache_.size() >= kGraphicCachePictures) cache_.clear();
      std::optional<VideoFrame> picture =
          Draw(package, width, height, GraphicThumbnailTime(package), true, result.error);
      if (!picture) continue;
      found = cache_.emplace(key, std::move(*picture)).first;
    }
    result.tiles.push_back({id, found->second});
  }
  if (context.IsStale()) return;
  if (request.focusIndex >= 0 && request.focusIndex < count) {
    const rhv::project::GraphicDefinition& package =
        packages[static_cast<std::size_t>(request.focusIndex)];
    const std::int64_t time =
        request.focusTimeGiven ? request.focusTime : GraphicThumbnailTime(package);
    // A moving focus time may reuse the text pictures drawn for earlier times.
    std::optional<VideoFrame> focus = Draw(package, std::clamp(request.focusWidth, 16, 1920),
                                           std::clamp(request.focusHeight, 16, 1080), time,
                                           !request.focusTimeGiven, result.error);
    if (focus) result.focusPicture = std::move(*focus);
  }
  if (context.IsStale()) return;
  context.Post(std::move(result));
}

}  // namespace rhv::media
