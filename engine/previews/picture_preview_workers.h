#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/previews/gallery_preview_worker.h"
#include "gpu/compositor/video_compositor.h"
#include "gpu/device/graphics_device.h"
#include "media/video/video_frame.h"

namespace rhv::media {

// A tile drawn on the shared device: the compositor's output at the tile size, kept alive by
// every copy of the tile.
struct PreviewTile {
  std::int32_t id = 0;  // effect type, look index or graphic package index
  VideoFrame picture;
};

// What the effect and look galleries ask for: every id applied to one picture.
struct PicturePreviewRequest {
  VideoFrame source;  // usable when it holds a texture and is at least 1 × 1
  std::vector<std::int32_t> ids;
  std::int64_t token = 0;
  std::int32_t tileWidth = 128;
  std::int32_t tileHeight = 128;
};

struct EffectPreviewResult {
  std::int64_t requestNumber = 0;
  std::int64_t token = 0;
  std::vector<PreviewTile> tiles;  // in request order; id = effect type
  std::string error;               // the request's first failure
};

struct LookPreviewResult {
  std::int64_t requestNumber = 0;
  std::int64_t token = 0;
  std::vector<PreviewTile> tiles;  // id = look index
  std::string error;
  // The request's last result, with every tile; earlier ones carry one new tile each. A request
  // that failed as a whole answers with a final result only.
  bool final = true;
};

// One composition on the worker's compositor, waiting for the device to finish. Tests stand in
// a step that fails or throws.
using PictureComposeStep = std::function<rhv::gfx::CompositeResult(
    rhv::gfx::VideoCompositor&, const rhv::gfx::CompositeRequest&)>;

// The output of a composition as a tile picture sharing the compositor's lease.
VideoFrame ComposedTilePicture(const rhv::gfx::CompositeResult& composed);

// Draws the Effects gallery: every previewable effect applied to the program monitor's picture,
// scaled once to the tile size; all tiles of a request arrive in one result.
class EffectPreviewWorker {
 public:
  using Worker =
      GalleryPreviewWorker<PicturePreviewRequest, EffectPreviewResult, crl::ui::GraphicsDevice>;

  explicit EffectPreviewWorker(PictureComposeStep compose = {});

  std::int64_t Request(PicturePreviewRequest request) {
    return worker_.Request(std::move(request));
  }
  void CancelPending() { worker_.CancelPending(); }
  void SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device) {
    worker_.SetGraphicsDevice(std::move(device));
  }
  std::vector<EffectPreviewResult> TakeResults() { return worker_.TakeResults(); }
  void Shutdown() { worker_.Shutdown(); }

 private:
  void Render(PicturePreviewRequest& request, bool hasDevice, Worker::RenderContext& context);

  // Worker thread only.
  PictureComposeStep compose_;
  rhv::gfx::VideoCompositor compositor_;
  // Last: its thread starts once everything above exists, and stops before it goes.
  Worker worker_;
};

// Draws the Looks gallery: every look applied to a picture (or a flat grey field), posting each
// tile as it finishes and then one final result with them all.
class LookPreviewWorker {
 public:
  using Worker =
      GalleryPreviewWorker<PicturePreviewRequest, LookPreviewResult, crl::ui::GraphicsDevice>;

  explicit LookPreviewWorker(PictureComposeStep compose = {});

  std::int64_t Request(PicturePreviewRequest request) {
    return worker_.Request(std::move(request));
  }
  void CancelPending() { worker_.CancelPending(); }
  void SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device) {
    worker_.SetGraphicsDevice(std::move(device));
  }
  std::vector<LookPreviewResult> TakeResults() { return worker_.TakeResults(); }
  void Shutdown() { worker_.Shutdown(); }

 private:
  void Render(PicturePreviewRequest& request, Worker::RenderContext& context);

  // Worker thread only.
  PictureComposeStep compose_;
  rhv::gfx::VideoCompositor compositor_;
  Worker worker_;
};

}  // namespace rhv::media
