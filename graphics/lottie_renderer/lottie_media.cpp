#include "graphics/lottie_renderer/lottie_media.h"

#include <memory>
#include <string>
#include <utility>

#include "graphics/lottie_renderer/lottie_renderer.h"
#include "media/filmstrips/vector_filmstrip.h"
#include "media/vector/raster_frame.h"
#include "media/video/vector_frames.h"

namespace rhv::media {
namespace {

std::shared_ptr<LottieRenderer> OpenLottieRenderer(const LottieDeviceSource& device,
                                                   std::u16string_view path, std::int32_t width,
                                                   std::int32_t height, std::string* error) {
  auto renderer = std::make_shared<LottieRenderer>();
  if (!renderer->Open(path, width, height, device ? device() : nullptr)) {
    if (error != nullptr) *error = renderer->Error();
    return nullptr;
  }
  return renderer;
}

// The video decoder's view of an opened Lottie.
class LottieMediaFrames final : public VectorFrameReader {
 public:
  explicit LottieMediaFrames(std::shared_ptr<LottieRenderer> renderer)
      : renderer_(std::move(renderer)) {}

  std::optional<VideoFrame> FrameAt(const rhv::project::MediaItem& item,
                                    std::int64_t& time) override {
    std::optional<std::int64_t> position = std::max<std::int64_t>(time, 0);
    std::optional<VideoFrame> frame = renderer_->ReadFrame(item, position);
    if (frame) time = *position;
    return frame;
  }
  const std::string& LastError() const override { return renderer_->Error(); }

 private:
  std::shared_ptr<LottieRenderer> renderer_;
};

}  // namespace

void InstallLottieMedia(LottieDeviceSource device) {
  VectorFilmstripRenderers renderers = CurrentVectorFilmstripRenderers();
  renderers.loadLottie = [device](std::u16string_view path, std::int32_t width,
                                  std::int32_t height, std::string* error) -> VectorFrameSource {
    std::shared_ptr<LottieRenderer> renderer =
        OpenLottieRenderer(device, path, width, height, error);
    if (!renderer) return {};
    return [renderer](std::int64_t ticks) { return ToVectorRaster(renderer->RenderFrame(ticks)); };
  };
  InstallVectorFilmstripRenderers(std::move(renderers));

  VectorFrameOpeners openers = CurrentVectorFrameOpeners();
  openers.openLottie = [device](std::u16string_view path, std::int32_t width, std::int32_t height,
                                std::string* error) -> std::unique_ptr<VectorFrameReader> {
    std::shared_ptr<LottieRenderer> renderer =
        OpenLottieRenderer(device, path, width, height, error);
    if (!renderer) return nullptr;
    return std::make_unique<LottieMediaFrames>(std::move(renderer));
  };
  InstallVectorFrameOpeners(std::move(openers));
}

}  // namespace rhv::media
