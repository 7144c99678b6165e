#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gpu/device/graphics_device.h"
#include "project/records/effect.h"
#include "project/records/graphic_definition.h"
#include "project/titles/title_text.h"

namespace rhv::media {

// Names one picture of a generated clip (a clip whose picture the program makes itself).
struct GeneratedClipKey {
  std::int32_t kind = 7;   // the project's clip kind: 2 title, 6 graphic, 7 blank, 8 visualization,
                           // 9 backdrop, 10 particle, 11 caption
  std::uint64_t hash = 0;  // digest of everything the picture depends on
  std::int32_t height = 80;

  friend bool operator==(const GeneratedClipKey&, const GeneratedClipKey&) = default;
  // Caches keep their thumbnails by kind, then hash, then height.
  friend auto operator<=>(const GeneratedClipKey&, const GeneratedClipKey&) = default;
};

// Pictures are `height` high (at least 1) and (16 x height + 4) / 9 wide (at least 1).
std::int32_t GeneratedClipPictureWidth(std::int32_t height);
std::int32_t GeneratedClipPictureHeight(std::int32_t height);

// One request, a plain value: copying it copies its texts and lists.
struct GeneratedClipJob {
  GeneratedClipKey key;
  std::uint64_t clipId = 0;
  std::int64_t clipDuration = 0;  // ticks
  std::vector<project::EffectParam> particleParameters;
  project::GraphicInstance graphic;
  project::GraphicDefinition graphicDefinition;
  bool hasGraphicDefinition = false;
  project::EffectType backdropType = static_cast<project::EffectType>(46);  // "Drift"
  std::vector<project::EffectParam> backdropParameters;
  project::TitleText title;
  std::int32_t frameWidth = 1920;
  std::int32_t frameHeight = 1080;
  std::array<float, 4> swatchColor{0.0f, 0.0f, 0.0f, 1.0f};
  std::vector<project::EffectParam> visualizationParameters;
};

// One finished picture: BGRA rows of width x 4 bytes, or none when nothing could be rendered.
struct GeneratedClipThumbnail {
  GeneratedClipKey key;
  std::shared_ptr<const std::vector<std::byte>> pixels;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::array<float, 4> color{0.0f, 0.0f, 0.0f, 1.0f};  // the dominant colour
};

// Renders one job, on the worker thread, without the worker's lock. The device is null until
// the worker is given one.
using GeneratedClipRenderer = std::function<GeneratedClipThumbnail(
    const GeneratedClipJob& job, const std::shared_ptr<crl::ui::GraphicsDevice>& device)>;

// The picture that stands in when no renderer of the clip's kind draws one: a flat swatch of
// the job's colour at the picture size.
GeneratedClipThumbnail RenderSwatch(const GeneratedClipJob& job);

// The background worker that renders small pictures of generated clips, one at a time. The
// interface thread submits jobs (the last submitted runs first) and takes finished pictures
// each tick; destruction stops the worker after the job it is rendering, if any, and drops
// every waiting job and untaken picture.
class GeneratedClipRenderWorker {
 public:
  static constexpr std::size_t kMaxPending = 256;
  static constexpr std::size_t kMaxResults = 256;

  // Starts the worker thread; a thread that cannot be made throws the system's error. Without a
  // renderer the worker draws what it can without the editor's renderers
  // (MakeGeneratedClipRenderer with no painters).
  GeneratedClipRenderWorker();
  explicit GeneratedClipRenderWorker(GeneratedClipRenderer renderer);
  ~GeneratedClipRenderWorker();
  GeneratedClipRenderWorker(const GeneratedClipRenderWorker&) = delete;
  GeneratedClipRenderWorker& operator=(const GeneratedClipRenderWorker&) = delete;

  // False while stopping or with 256 jobs waiting; true (and the job dropped) when a job of
  // an equal key already waits.
  bool Submit(GeneratedClipJob job);
  std::vector<GeneratedClipThumbnail> TakeResults();
  void SetGraphicsDevice(std::shared_ptr<crl::ui::GraphicsDevice> device);
  // Whether the worker is being stopped.
  bool Stopping();

 private:
  void Work();

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<GeneratedClipJob> pendingJobs_;
  std::vector<GeneratedClipThumbnail> results_;
  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  GeneratedClipRenderer renderer_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace rhv::media
