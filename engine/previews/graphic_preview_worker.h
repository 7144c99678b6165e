#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/previews/gallery_preview_worker.h"
#include "engine/previews/picture_preview_workers.h"
#include "graphics/renderer/graphic_renderer.h"
#include "project/records/graphic_definition.h"

namespace rhv::media {

struct GraphicPreviewRequest {
  std::int64_t token = 0;
  std::vector<std::int32_t> ids;  // package indices; empty asks for the focus picture alone
  std::int32_t focusIndex = -1;   // negative: no focus picture
  std::int64_t focusTime = 0;     // ticks into the package, when `focusTimeGiven`
  bool focusTimeGiven = false;    // otherwise the focus shows the package's poster moment
  std::int32_t tileWidth = 384;
  std::int32_t tileHeight = 216;
  std::int32_t focusWidth = 960;
  std::int32_t focusHeight = 540;
};

struct GraphicPreviewResult {
  std::int64_t requestNumber = 0;
  std::int64_t token = 0;
  std::vector<PreviewTile> tiles;  // in request order; id = package index
  std::int32_t focusIndex = -1;
  VideoFrame focusPicture;  // empty unless drawn
  std::string error;        // the request's first failure
};

// "sourceHash:widthxheight:fontGeneration": tiles drawn before the registered font families
// change are never reused afterwards.
std::string GraphicPreviewKey(const rhv::project::GraphicDefinition& definition, std::int32_t width,
                              std::int32_t height);
// The package drawn on a dark stage the size of its canvas instead of on transparency.
rhv::project::GraphicDefinition MakeGraphicPreviewDefinition(
    const rhv::project::GraphicDefinition& definition);

// The graphic packages the wall lists, built once and read from any thread.
using GraphicPackageList = std::function<const std::vector<rhv::project::GraphicDefinition>&()>;
// One drawing on the worker's renderer. Tests stand in a step that fails or throws.
using GraphicDrawStep = std::function<std::optional<rhv::gfx::GraphicSurface>(
    rhv::gfx::GraphicRenderer&, const rhv::gfx::GraphicRenderRequest&)>;

// Draws the Graphics wall's package tiles at their poster moment and one focus picture, with a
// cache of finished tiles; only the newest result waits to be taken.
class GraphicPreviewWorker {
 public:
  using Worker =
      GalleryPreviewWorker<GraphicPreviewRequest, GraphicPreviewResult, crl::ui::GraphicsDevice>;

  explicit GraphicPreviewWorker(GraphicPackageList packages, GraphicDrawStep draw = {});

  std::int64_t Request(GraphicPreviewRequest request) {
    return worker_.Request(std::move(request));
  }
  void CancelPending() { worker_.CancelPending(); }
  void SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device) {
    worker_.SetGraphicsDevice(std::move(device));
  }
  std::vector<GraphicPreviewResult> TakeResults() { return worker_.TakeResults(); }
  void Shutdown() { worker_.Shutdown(); }

 private:
  void Render(GraphicPreviewRequest& request, bool hasDevice, Worker::RenderContext& context);
  // The picture, or nothing with the renderer's text kept as the request's first failure.
  std::optional<VideoFrame> Draw(const rhv::project::GraphicDefinition& package, std::int32_t width,
                                 std::int32_t height, std::int64_t time, bool redrawText,
                                 std::string& error);

  // Worker thread only.
  GraphicPackageList packages_;
  GraphicDrawStep draw_;
  rhv::gfx::GraphicRenderer renderer_;
  std::map<std::string, VideoFrame> cache_;
  // Last: its thread starts once everything above exists, and stops before it goes.
  Worker worker_;
};

}  // namespace rhv::media
