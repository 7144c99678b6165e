#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "gpu/device/graphics_device.h"
#include "ui/render/renderer.h"

namespace crl::ui {

// The shared graphics device of the media work as windows' renderers see it. The interface
// thread only ever tries the lock: a plain Lock here never waits, so a busy device skips a frame
// instead of stalling the interface.
class UiDeviceBridge : public GraphicsDeviceProvider {
 public:
  explicit UiDeviceBridge(std::shared_ptr<GraphicsDevice> device) : device_(std::move(device)) {}

  gpu::soft::Device* Device() override { return device_ ? device_->Device() : nullptr; }
  bool TryLock(int32_t timeoutMicros) override {
    return Device() && device_->TryLockFor(std::max(timeoutMicros, 1));
  }
  bool Lock() override { return Device() && device_->TryLock(); }
  void Unlock() override {
    if (Device()) device_->Unlock();
  }

 private:
  std::shared_ptr<GraphicsDevice> device_;
};

}  // namespace crl::ui
