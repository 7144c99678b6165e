#pragma once

#include <cstdint>
#include <memory>

#include "gpu/device/graphics_device.h"
#include "media/frame_store/program_frame_cache.h"

namespace crl::ui {

// The program frame cache's copies of GPU pictures, made on the shared graphics device. A BGRA
// frame on this device carries its texture as a `gpu::soft::Resource`; the copy is one too, owned
// only by whoever holds it, so a cached frame never keeps the decoder's or renderer's texture.
class GraphicsDeviceFrameCopier final : public rhv::media::FrameTextureCopier {
 public:
  explicit GraphicsDeviceFrameCopier(std::shared_ptr<GraphicsDevice> device);

  // Null without a device, for a source that is not a single 8-bit BGRA texture of exactly this
  // size, or when the copy cannot be made.
  std::shared_ptr<void> CopyTexture(const std::shared_ptr<void>& source, std::int32_t width,
                                    std::int32_t height) override;

 private:
  std::shared_ptr<GraphicsDevice> device_;
};

}  // namespace crl::ui
