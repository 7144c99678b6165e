#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "gpu/runtime/runtime_software.h"
#include "gpu/runtime/window_surface.h"

namespace crl::gpu {

// The window surface on the software runtime: B8G8R8A8 back buffers shown in turn through the
// window's presentation target on the Direct queue, with a frame-latency count that each
// WaitForFrame takes and each shown frame gives back.
class SwapChainSoftware final : public WindowSurface {
 public:
  SwapChainSoftware(std::shared_ptr<GpuRuntime> runtime, RuntimeSoftware* software,
                    std::shared_ptr<PresentationTarget> window, const SurfaceDesc& desc,
                    bool tearing);
  ~SwapChainSoftware() override;

  bool IsValid() const override { return window_ != nullptr && !buffers_.empty(); }
  std::uint64_t Size() const override { return size_; }
  ResourceHandle CurrentBuffer() const override;
  SubmitTicket Present() override;
  bool WaitForFrame(std::uint32_t milliseconds) override;
  bool Resize(std::uint64_t packedSize) override;
  std::uint64_t PresentCount() const override { return presentCount_; }
  std::uint64_t OccludedCount() const override { return occludedCount_; }

  // Makes the back buffers at the current size; false (and none kept) when one cannot be made.
  bool FetchBuffers();
  std::uint32_t BufferCount() const { return bufferCount_; }
  bool Tearing() const { return tearing_; }
  // The sync interval of the last present: 0 with tearing, else 1.
  std::uint32_t LastSyncInterval() const { return lastSyncInterval_; }

 private:
  struct Latency {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint32_t available = 0;
    std::uint32_t limit = 1;
  };

  std::shared_ptr<GpuRuntime> runtime_;
  RuntimeSoftware* software_ = nullptr;
  std::shared_ptr<PresentationTarget> window_;
  std::shared_ptr<Latency> latency_;
  std::uint64_t size_ = 0;
  std::uint32_t bufferCount_ = 2;
  SurfaceDesc desc_;
  bool tearing_ = false;
  std::vector<std::shared_ptr<soft::Resource>> images_;
  std::vector<ResourceHandle> buffers_;
  std::uint32_t current_ = 0;
  std::uint64_t presentCount_ = 0;
  std::uint64_t occludedCount_ = 0;
  std::uint32_t lastSyncInterval_ = 1;
};

}  // namespace crl::gpu
