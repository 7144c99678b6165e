#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/device/graphics_device.h"
#include "graphics/renderer/graphic_renderer.h"
#include "graphics/svg_media/raster_frame.h"
#include "media/video/video_frame.h"
#include "project/clips/media_item.h"
#include "project/records/graphic_definition.h"

namespace rhv::media {

inline constexpr std::int32_t kMaxLottieRasterSide = 8192;

// A Lottie media file drawn as video: imported once into a Graphic definition, then each frame
// drawn by the Graphic renderer on a graphics device and read back as BGRA rows. Used by one
// thread at a time; a failed frame leaves it open, so the next frame is tried again.
class LottieRenderer {
 public:
  LottieRenderer();
  ~LottieRenderer();
  LottieRenderer(const LottieRenderer&) = delete;
  LottieRenderer& operator=(const LottieRenderer&) = delete;

  // A side below 1 takes the composition's own. Without a device one of its own is made.
  bool Open(std::u16string_view path, std::int32_t width, std::int32_t height,
            std::shared_ptr<crl::ui::GraphicsDevice> device);
  // The picture at the time, clamped into the composition.
  RasterFrame RenderFrame(std::int64_t time);
  // The frame that starts at `position` and lasts one frame at the Lottie's rate (the last one
  // shortened to end with the composition), advancing `position` by its length; nothing at or
  // after the end, or when drawing failed (Error says why). The item gives the display size.
  std::optional<VideoFrame> ReadFrame(const rhv::project::MediaItem& item,
                                      std::optional<std::int64_t>& position);

  const std::string& Error() const { return error_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  std::int64_t FrameDuration() const { return frameDuration_; }
  std::int64_t Duration() const { return definition_.defaultDuration; }
  const std::vector<std::string>& UnsupportedFeatures() const { return unsupportedFeatures_; }

 private:
  rhv::project::GraphicDefinition definition_;
  rhv::project::GraphicInstance instance_;
  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  rhv::gfx::GraphicRenderer renderer_;
  std::vector<std::string> unsupportedFeatures_;
  std::string error_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int64_t frameDuration_ = 0;
};

// Ticks of one frame at the rate, half away from zero, at least 1; 1 for a rate with a zero part.
std::int64_t LottieFrameTicks(crl::Rational rate);

}  // namespace rhv::media
