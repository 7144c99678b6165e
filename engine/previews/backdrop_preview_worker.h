#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/effects/effect_block.h"
#include "engine/previews/gallery_preview_worker.h"
#include "engine/previews/picture_preview_workers.h"
#include "gpu/compositor/video_compositor.h"
#include "gpu/device/graphics_device.h"
#include "media/video/video_frame.h"
#include "project/records/effect.h"

namespace rhv::media {

struct BackdropPreviewRequest {
  std::int64_t token = 0;
  // Backdrop indices (positions in the backdrop type list) in gallery order; may be empty.
  std::vector<std::int32_t> ids;
  std::int64_t atlasTime = 0;    // ticks: the moment every tile shows
  std::int32_t focusIndex = -1;  // negative: no focus picture
  std::int64_t focusTime = 0;
  std::int32_t tileWidth = 192;  // each side kept within 16 to 512
  std::int32_t tileHeight = 108;
};

// One tile of a backdrop atlas: every tile of a result shares the atlas picture, and the tile
// is the rectangle of it at (x, y).
struct AtlasTile {
  std::int32_t index = 0;
  VideoFrame picture;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct BackdropPreviewResult {
  std::int64_t requestNumber = 0;
  std::int64_t token = 0;
  std::vector<AtlasTile> tiles;  // one per id when the atlas was drawn, in request order
  std::int32_t focusIndex = -1;  // set only when the focus picture was drawn
  VideoFrame focusPicture;       // twice the tile size
  std::string error;             // the first failure
  std::chrono::steady_clock::time_point postedAt{};
};

// The atlas's grid: tiles per row.
inline constexpr std::int32_t kBackdropAtlasColumns = 6;
// The animation step the worker draws ahead: 1/30 s in ticks.
inline constexpr std::int64_t kBackdropAnimationStep = 8467200000;

// Every backdrop type at its default parameters, in backdrop index order; built once.
const std::vector<rhv::project::Effect>& BackdropPreviewEffects();
// Their packed blocks at time 0, the block at index i seeded with i + 1; built once.
const std::vector<rhv::gfx::EffectBlock>& BackdropPreviewBlocks();
// The backdrop's block with its clock set to the time; false for an index outside the list.
bool BackdropPreviewBlock(std::int32_t index, std::int64_t time, rhv::gfx::EffectBlock& block);

// One backdrop alone, width × height, composed without waiting for the device. Nothing, with
// the first failure in `error` (kept when already set), when it cannot be drawn.
std::optional<VideoFrame> RenderBackdropPreview(const PictureComposeStep& compose,
                                                rhv::gfx::VideoCompositor& compositor,
                                                std::int32_t index, std::int64_t time,
                                                std::int32_t width, std::int32_t height,
                                                std::string& error);
// The backdrops in a grid of `columns` tiles of width × height, in one composition. The layer
// list is kept per thread and rebuilt only when the indices, tile size or columns change. An
// empty list answers nothing without an error.
std::optional<VideoFrame> RenderBackdropAtlas(const PictureComposeStep& compose,
                                              rhv::gfx::VideoCompositor& compositor,
                                              const std::vector<std::int32_t>& indices,
                                              std::int64_t time, std::int32_t width,
                                              std::int32_t height, std::int32_t columns,
                                              std::string& error);

// Draws the Graphics wall's backdrop tiles as one atlas, and the focus picture of the backdrop
// under the pointer. Requests whose atlas times follow each other by exactly 1/30 s are taken
// for an animation: the next step's atlas is drawn ahead while the wall shows this one.
class BackdropPreviewWorker {
 public:
  using Worker =
      GalleryPreviewWorker<BackdropPreviewRequest, BackdropPreviewResult, crl::ui::GraphicsDevice>;

  // `compose` stands in for the compositor's own composition where a test counts or fails them.
  explicit BackdropPreviewWorker(PictureComposeStep compose = {});

  std::int64_t Request(BackdropPreviewRequest request) {
    return worker_.Request(std::move(request));
  }
  void CancelPending() { worker_.CancelPending(); }
  void SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device) {
    worker_.SetGraphicsDevice(std::move(device));
  }
  std::vector<BackdropPreviewResult> TakeResults() { return worker_.TakeResults(); }
  void Shutdown() { worker_.Shutdown(); }

 private:
  // What an atlas was drawn for, or the next request is expected to ask.
  struct AtlasKey {
    std::vector<std::int32_t> ids;
    std::int64_t time = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const AtlasKey&, const AtlasKey&) = default;
  };

  void Attach(const std::shared_ptr<crl::ui::GraphicsDevice>& device);
  void Render(BackdropPreviewRequest& request, Worker::RenderContext& context);

  // Worker thread only.
  PictureComposeStep compose_;
  rhv::gfx::VideoCompositor compositor_;
  std::optional<std::pair<AtlasKey, VideoFrame>> readAhead_;
  std::optional<AtlasKey> prediction_;
  // Last: its thread starts once everything above exists, and stops before it goes.
  Worker worker_;
};

}  // namespace rhv::media
