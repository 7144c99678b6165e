#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/previews/gallery_preview_worker.h"
#include "gpu/particles/particle_rasterizer.h"

namespace rhv::media {

struct ParticlePreviewRequest {
  std::int64_t token = 0;
  std::vector<std::int32_t> ids;  // preset indices; only the first 64 are drawn
  std::int64_t tileTime = 0;      // ticks into the simulation
  std::int32_t focusIndex = -1;   // negative: no focus picture
  std::int64_t focusTime = 0;
  std::int32_t tileWidth = 192;
  std::int32_t tileHeight = 108;
  std::int32_t focusWidth = 640;
  std::int32_t focusHeight = 360;
};

// A CPU picture: premultiplied BGRA rows, top first, each exactly width × 4 bytes.
struct ParticlePreviewTile {
  std::int32_t index = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;  // shared with the worker's cache
};

struct ParticlePreviewResult {
  std::int64_t requestNumber = 0;
  std::int64_t token = 0;
  std::int64_t tileTime = 0;
  std::vector<ParticlePreviewTile> tiles;  // in request order
  // Every asked tile came, or something failed: the panel need not ask for these tiles again.
  bool settled = false;
  std::int32_t focusIndex = -1;
  std::int32_t focusWidth = 0;
  std::int32_t focusHeight = 0;
  std::int32_t focusStride = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> focusPixels;
  std::string error;  // the request's last failure
};

// "index:time:widthxheight", the cache key of a drawn tile.
std::string ParticlePreviewKey(std::int32_t index, std::int64_t time, std::int32_t width,
                               std::int32_t height);
// Draws the preset's particle system at the time. Failures surface as exceptions.
ParticlePreviewTile RenderParticlePreview(rhv::gfx::ParticleRasterScratch& scratch,
                                          std::int32_t preset, std::int64_t time,
                                          std::int32_t width, std::int32_t height);

// The particle worker draws on the CPU and has no device.
struct ParticlePreviewNoDevice {};

// Draws the Graphics wall's particle preset tiles and its focus picture on a thread of its own.
// Tiles are kept in a cache of at most 64 pictures and 24 MiB; a superseded request still
// delivers its tiles, so the wall keeps filling while the focus follows the pointer.
class ParticlePreviewWorker {
 public:
  using Worker =
      GalleryPreviewWorker<ParticlePreviewRequest, ParticlePreviewResult, ParticlePreviewNoDevice>;
  using Drawer = std::function<ParticlePreviewTile(rhv::gfx::ParticleRasterScratch&, std::int32_t,
                                                   std::int64_t, std::int32_t, std::int32_t)>;

  // `draw` stands in for RenderParticlePreview where a test needs a drawer that fails.
  explicit ParticlePreviewWorker(Drawer draw = {});

  std::int64_t Request(ParticlePreviewRequest request) { return worker_.Request(std::move(request)); }
  void CancelPending() { worker_.CancelPending(); }
  std::vector<ParticlePreviewResult> TakeResults() { return worker_.TakeResults(); }
  void Shutdown() { worker_.Shutdown(); }

 private:
  struct Cached {
    ParticlePreviewTile picture;
    std::uint64_t bytes = 0;
  };

  void Render(ParticlePreviewRequest& request, Worker::RenderContext& context);
  // The picture, or the failure text.
  std::string Draw(std::int32_t index, std::int64_t time, std::int32_t width, std::int32_t height,
                   ParticlePreviewTile& picture);

  // Worker thread only.
  Drawer draw_;
  rhv::gfx::ParticleRasterScratch scratch_;
  std::map<std::string, Cached> cache_;
  std::deque<std::string> order_;
  std::uint64_t cachedBytes_ = 0;
  // Last: its thread starts once everything above exists, and stops before it goes.
  Worker worker_;
};

}  // namespace rhv::media
