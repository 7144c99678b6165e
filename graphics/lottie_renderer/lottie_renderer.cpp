#include "graphics/lottie_renderer/lottie_renderer.h"

#include <algorithm>
#include <utility>

#include "graphics/lottie/lottie_parse.h"
#include "media/vector/raster_frame.h"
#include "platform/time/rational.h"

namespace rhv::media {

std::int64_t LottieFrameTicks(crl::Rational rate) {
  if (rate.num == 0 || rate.den == 0) return 1;
  const __int128 numerator = static_cast<__int128>(rate.den) * crl::kTicksPerSecond;
  const __int128 divisor = rate.num;
  __int128 quotient = numerator / divisor;
  const __int128 remainder = numerator % divisor;
  const __int128 twice = remainder < 0 ? -2 * remainder : 2 * remainder;
  const __int128 magnitude = divisor < 0 ? -divisor : divisor;
  if (twice >= magnitude) quotient += (numerator < 0) != (divisor < 0) ? -1 : 1;
  if (quotient < 1) return 1;
  if (quotient > INT64_MAX) return INT64_MAX;
  return static_cast<std::int64_t>(quotient);
}

LottieRenderer::LottieRenderer() = default;
LottieRenderer::~LottieRenderer() = default;

bool LottieRenderer::Open(std::u16string_view path, std::int32_t width, std::int32_t height,
                          std::shared_ptr<crl::ui::GraphicsDevice> device) {
  error_.clear();
  width_ = 0;
  height_ = 0;
  frameDuration_ = 0;
  LottieImportResult imported = LoadLottieFile(path);
  if (!LottieImportSucceeded(imported)) {
    error_ = imported.error.empty() ? "The Lottie could not be represented as a Graphic."
                                    : imported.error;
    return false;
  }
  definition_ = std::move(imported.definition);
  definition_.id = 1;
  instance_ = rhv::project::GraphicInstance{};
  instance_.definitionId = 1;
  unsupportedFeatures_ = std::move(imported.unsupportedFeatures);
  frameDuration_ = LottieFrameTicks(imported.frameRate);
  if (width < 1) width = definition_.canvasWidth;
  if (height < 1) height = definition_.canvasHeight;
  if (width > kMaxLottieRasterSide || height > kMaxLottieRasterSide) {
    error_ = "The Lottie raster dimensions exceed the supported limit.";
    return false;
  }
  if (!device) device = crl::ui::GraphicsDevice::Create(true, false, 0);
  if (!device) {
    error_ = "A graphics device could not be created for this Lottie.";
    return false;
  }
  device_ = std::move(device);
  renderer_.SetGraphicsDevice(device_);
  width_ = width;
  height_ = height;
  return true;
}

RasterFrame LottieRenderer::RenderFrame(std::int64_t time) {
  RasterFrame frame;
  frame.unsupportedFeatures = unsupportedFeatures_;
  if (!device_ || width_ < 1 || height_ < 1) {
    frame.error = error_.empty() ? "The Lottie renderer is not open." : error_;
    return frame;
  }
  const std::int64_t last = definition_.defaultDuration < 2 ? 0 : definition_.defaultDuration - 1;
  rhv::gfx::GraphicRenderRequest request;
  request.width = width_;
  request.height = height_;
  request.time = std::clamp<std::int64_t>(time, 0, last);
  request.definition = &definition_;
  request.instance = &instance_;
  // What the composition leaves empty stays transparent, as in any other Lottie player, so that a
  // Lottie clip shows what lies below it.
  request.transparentBackground = true;
  const std::optional<rhv::gfx::GraphicSurface> surface = renderer_.Render(request);
  if (!surface || surface->texture == nullptr) {
    frame.error = renderer_.LastError().empty() ? "The Lottie frame could not be drawn."
                                                : renderer_.LastError();
    return frame;
  }
  // The surface's texture lives as long as its lifetime handle; the read-back holds both.
  const std::shared_ptr<crl::gpu::soft::Resource> texture(surface->lifetime, surface->texture);
  auto pixels = std::make_shared<std::vector<std::uint8_t>>();
  if (!device_->ReadBackBgra(texture, width_, height_, *pixels)) {
    frame.error = "The Lottie frame could not be read from the graphics device.";
    return frame;
  }
  frame.pixels = std::move(pixels);
  frame.width = width_;
  frame.height = height_;
  frame.stride = width_ * 4;
  return frame;
}

std::optional<VideoFrame> LottieRenderer::ReadFrame(const rhv::project::MediaItem& item,
                                                    std::optional<std::int64_t>& position) {
  const std::int64_t duration = definition_.defaultDuration;
  if (!position || *position >= duration) return std::nullopt;
  RasterFrame raster = RenderFrame(*position);
  if (!raster.Usable()) {
    if (!raster.error.empty()) error_ = raster.error;
    return std::nullopt;
  }
  VideoFrame frame = MakeRasterFrame(ToVectorRaster(std::move(raster)), item);
  frame.time = *position;
  frame.duration = std::min(duration - *position, frameDuration_);
  *position += frame.duration;
  return frame;
}

}  // namespace rhv::media
