#pragma once

#include <memory>
#include <vector>

#include "gpu/runtime/runtime_creation.h"
#include "gpu/runtime/runtime_software.h"

namespace crl::gpu::testing {

inline constexpr std::uint32_t kDeadlineMs = 10000;

// A runtime on a fresh software device; `prepare` runs first (to make creations fail).
template <typename Prepare>
std::shared_ptr<RuntimeSoftware> MakeRuntime(Prepare prepare, RuntimeOptions options = {}) {
  auto device = soft::Device::Create("runtime test");
  prepare(*device);
  return RuntimeSoftware::Make(device, SoftwareAdapterCapabilities(SoftwareAdapterInfo()), options);
}

inline std::shared_ptr<RuntimeSoftware> MakeRuntime(RuntimeOptions options = {}) {
  return MakeRuntime([](soft::Device&) {}, options);
}

// Holds a queue back so that its work stays pending, and lets it go at the end of the scope.
class StalledQueue {
 public:
  StalledQueue(RuntimeSoftware& runtime, QueueKind kind) : executor_(runtime.QueueExecutor(kind)) {
    executor_->Stall();
  }
  ~StalledQueue() { Resume(); }
  void Resume() {
    if (executor_) executor_->Resume();
    executor_.reset();
  }

 private:
  std::shared_ptr<soft::Executor> executor_;
};

inline ResourceHandle MakeTexture(RuntimeSoftware& runtime, std::uint32_t width,
                                  std::uint32_t height,
                                  TextureFormat format = TextureFormat::B8G8R8A8Unorm) {
  TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.format = format;
  desc.usage = kUsageRenderTarget;
  return runtime.CreateTexture(desc);
}

}  // namespace crl::gpu::testing
