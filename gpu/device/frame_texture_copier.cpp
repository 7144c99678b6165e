#include "gpu/device/frame_texture_copier.h"

#include <utility>

namespace crl::ui {

GraphicsDeviceFrameCopier::GraphicsDeviceFrameCopier(std::shared_ptr<GraphicsDevice> device)
    : device_(std::move(device)) {}

std::shared_ptr<void> GraphicsDeviceFrameCopier::CopyTexture(const std::shared_ptr<void>& source,
                                                             std::int32_t width,
                                                             std::int32_t height) {
  if (!device_ || !source) return nullptr;
  // The device checks the description (2-D, single mip, slice and sample, BGRA, this size) and
  // takes its own lock for the copy.
  std::shared_ptr<GraphicsTexture> copy = device_->CopyBgraTexture(
      std::static_pointer_cast<gpu::soft::Resource>(source), width, height);
  if (!copy) return nullptr;
  return copy->texture;
}

}  // namespace crl::ui
