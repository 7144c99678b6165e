#pragma once

#include <cstdint>
#include <memory>

#include "gpu/runtime/gpu_runtime.h"
#include "gpu/runtime/presentation.h"

namespace crl::gpu {

struct SurfaceDesc {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TextureFormat format = TextureFormat::B8G8R8A8Unorm;  // buffers are always B8G8R8A8 unorm
  std::uint32_t bufferCount = 3;                        // at least 2 are made
  std::uint8_t allowTearing = 0;
  std::uint32_t maxFrameLatency = 1;  // 0 means 1
  const char* debugName = nullptr;
};

inline std::uint64_t PackSize(std::uint32_t width, std::uint32_t height) {
  return static_cast<std::uint64_t>(width) | (static_cast<std::uint64_t>(height) << 32);
}

// The runtime's presentation target for one native window: a chain of back buffers drawn by
// the runtime's operations and shown in turn on the Direct queue.
class WindowSurface {
 public:
  virtual ~WindowSurface() = default;
  virtual bool IsValid() const = 0;
  virtual std::uint64_t Size() const = 0;
  // The buffer the next Present shows.
  virtual ResourceHandle CurrentBuffer() const = 0;
  virtual SubmitTicket Present() = 0;
  // True when another frame may be queued within the frame latency (waiting up to the time).
  virtual bool WaitForFrame(std::uint32_t milliseconds) = 0;
  // Remakes the buffers at the new size; handles of the old buffers must be dropped first.
  virtual bool Resize(std::uint64_t packedSize) = 0;
  virtual std::uint64_t PresentCount() const = 0;
  virtual std::uint64_t OccludedCount() const = 0;
};

// Null on any failure: no runtime or window, a zero size, another kind of runtime or one
// without a Direct queue, or a swap chain that cannot be made.
std::shared_ptr<WindowSurface> CreateWindowSurface(std::shared_ptr<GpuRuntime> runtime,
                                                   std::shared_ptr<PresentationTarget> window,
                                                   const SurfaceDesc& desc);

}  // namespace crl::gpu
