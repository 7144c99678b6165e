#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gpu/software/device.h"

namespace crl::ui {

enum class PixelKind : std::int32_t {
  Bgra8 = 0,     // B8G8R8A8 unorm, 4 bytes a pixel
  RgbaHalf = 2,  // R16G16B16A16 float, 8 bytes a pixel
};

struct VideoMemoryInfo {
  bool valid = false;
  std::uint64_t currentUsage = 0;
  std::uint64_t budget = 0;
};

// A texture made by the device's helpers; the texture lives while any holder does.
struct GraphicsTexture {
  std::shared_ptr<gpu::soft::Resource> texture;
  std::int32_t width = 0;
  std::int32_t height = 0;
  PixelKind kind = PixelKind::Bgra8;
};

// A lock that one thread may take several times, with attempts that give up at a deadline.
class RecursiveTimedLock {
 public:
  void Lock();
  bool TryLock();
  bool TryLockUntil(std::chrono::steady_clock::time_point deadline);
  void Unlock();
  bool OwnedByCaller() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::thread::id owner_;
  int depth_ = 0;
};

// The shared graphics device on which all media work of the editor runs: compositing,
// transitions, plates, previews. One instance is shared by every render queue and worker;
// every use of the immediate context (and of the fence operations) happens between Lock and
// Unlock, or a successful TryLock/TryLockFor and Unlock. Workers take the lock with Lock; the
// interface thread only tries it, and a failed attempt makes workers step aside for up to 50 ms
// so that its next frame finds the device free.
class GraphicsDevice {
 public:
  // A device on the software adapter; empty when WARP is not allowed, since no hardware adapter
  // exists here. The adapter LUID names the adapter wanted (0 the preferred one); unknown LUIDs
  // fall back to the preferred adapter.
  static std::shared_ptr<GraphicsDevice> Create(bool allowWarp, bool videoSupport,
                                                std::uint64_t adapterLuid);
  ~GraphicsDevice();
  GraphicsDevice(const GraphicsDevice&) = delete;
  GraphicsDevice& operator=(const GraphicsDevice&) = delete;

  // Null when there is none; neither adds a reference.
  gpu::soft::Device* Device() const { return device_.get(); }
  gpu::soft::DeviceContext* Context() const { return device_ ? &device_->Immediate() : nullptr; }
  // The same device, for objects that must keep it alive.
  const std::shared_ptr<gpu::soft::Device>& SharedDevice() const { return device_; }

  bool hardware = false;
  bool videoDevice = false;
  bool atLeast11_0 = false;
  bool atLeast10_0 = false;
  std::int32_t featureLevel = 0;
  std::u16string adapterDescription;

  VideoMemoryInfo QueryVideoMemory() const;

  // Locking.
  void Lock();
  void Unlock();
  bool TryLock();
  bool TryLockFor(std::int32_t microseconds);
  // True when the interface thread tried the lock within the last 50,000 microseconds.
  bool UiWantedRecently() const;
  // Whether workers are being asked to step aside (the interface thread's last attempt failed).
  bool HandOffPending() const { return handOff_.load(std::memory_order_acquire); }
  // The clock of the stamps and deadlines, in microseconds of a monotonic clock; tests replace it.
  using MicrosecondClock = std::function<std::int64_t()>;
  void SetClockForTesting(MicrosecondClock clock);

  // Shared fences. EnsureSharedFence: the device fence's handle, or 0 when texture sharing is
  // off or the fence could not be made (a failed set-up is not retried). SignalFence: signals
  // the next value after the work queued so far and publishes (handle, value) as the process's
  // latest; 0 when nothing was signalled. WaitForUiFence: queues a wait of the device for the
  // interface renderer's fence to reach the value; false (and no wait) for 0 or without a
  // published interface fence.
  gpu::soft::SharedHandle EnsureSharedFence();
  std::uint64_t SignalFence();
  bool WaitForUiFence(std::uint64_t value);

  // The process-wide state the interface renderer reads and writes.
  static void SetSharedTexturesEnabled(bool enabled);
  static bool SharedTexturesEnabled();
  static void SetUiFenceHandle(gpu::soft::SharedHandle handle);
  static gpu::soft::SharedHandle UiFenceHandle();
  // Keeps the largest value published.
  static void PublishUiReleaseValue(std::uint64_t value);
  static std::uint64_t UiReleaseValue();
  // The fence of the device that signalled last, and the value it signalled: read together so
  // that a value is never paired with another device's fence. Cleared when that device ends.
  struct FenceSlot {
    gpu::soft::SharedHandle handle = 0;
    std::uint64_t value = 0;
  };
  static FenceSlot LatestSharedFence();
  static gpu::soft::SharedHandle SharedFenceHandle() { return LatestSharedFence().handle; }
  static std::uint64_t LastSignalledValue() { return LatestSharedFence().value; }

  // Texture helpers; empty or false on failure.
  std::shared_ptr<GraphicsTexture> UploadTexture(const void* pixels, std::int32_t width,
                                                 std::int32_t height, PixelKind kind);
  std::shared_ptr<GraphicsTexture> UploadBgraTexture(const void* pixels, std::int32_t width,
                                                     std::int32_t height) {
    return UploadTexture(pixels, width, height, PixelKind::Bgra8);
  }
  std::shared_ptr<GraphicsTexture> CopyBgraTexture(
      const std::shared_ptr<gpu::soft::Resource>& source, std::int32_t width, std::int32_t height);
  // Rows of width x 4 bytes, top row first, into the output's own storage (resized, so a buffer
  // passed again is reused); the output is untouched on failure.
  bool ReadBackBgra(const std::shared_ptr<gpu::soft::Resource>& texture, std::int32_t width,
                    std::int32_t height, std::vector<std::uint8_t>& output);

 private:
  GraphicsDevice() = default;
  std::int64_t NowMicroseconds() const;

  std::shared_ptr<gpu::soft::Device> device_;
  RecursiveTimedLock lock_;
  std::atomic<bool> handOff_{false};
  std::mutex handOffMutex_;
  std::condition_variable handOffChanged_;
  std::atomic<std::int64_t> uiAttemptStamp_{0};
  MicrosecondClock clock_;

  std::shared_ptr<gpu::soft::Fence> fence_;
  gpu::soft::SharedHandle fenceHandle_ = 0;
  std::uint64_t lastSignalled_ = 0;
  bool fenceAttempted_ = false;
  std::shared_ptr<gpu::soft::Fence> uiFence_;
  gpu::soft::SharedHandle uiFenceOpenedFrom_ = 0;
};

// Holds the device lock for a scope.
class GraphicsDeviceLock {
 public:
  explicit GraphicsDeviceLock(GraphicsDevice& device) : device_(device) { device_.Lock(); }
  ~GraphicsDeviceLock() { device_.Unlock(); }
  GraphicsDeviceLock(const GraphicsDeviceLock&) = delete;
  GraphicsDeviceLock& operator=(const GraphicsDeviceLock&) = delete;

 private:
  GraphicsDevice& device_;
};

}  // namespace crl::ui
