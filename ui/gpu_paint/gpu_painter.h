#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "gpu/runtime/gpu_runtime.h"
#include "gpu/runtime/interop.h"
#include "gpu/runtime/presentation.h"
#include "gpu/runtime/window_surface.h"
#include "ui/gpu/display_list.h"
#include "ui/gpu/frame_batch.h"
#include "ui/gpu/text_atlas.h"
#include "ui/gpu_paint/ui_frame.h"

namespace crl::ui::render {

// Median, 99th percentile and maximum of one timing ring, in milliseconds.
struct TimingSummary {
  double median = 0, p99 = 0, maximum = 0;
  size_t samples = 0;
};

// A bounded ring of timing samples: appends up to its capacity, then overwrites the oldest at a
// write index the owner advances, so several rings stay in step.
class TimingRing {
 public:
  static constexpr size_t kCapacity = 4096;
  void Add(double ms, size_t writeIndex);
  TimingSummary Summary() const;

 private:
  std::vector<double> samples_;
};

// The per-window object behind the GPU interface path: it owns the runtime, the window surface,
// the display-list pool, the frame batch and the text atlas with its texture; paces the start of
// recording on the surface, turns each finished list into one interface batch of the runtime,
// presents it, reads frames back on request, and notices a path that keeps failing so that the
// window can go back to Cairo. UI thread only.
class GpuPainter {
 public:
  // Consecutive failed frames (refused, dropped, or paced out past the deadline) that mark the
  // painter failed for good.
  static constexpr uint32_t kFailureLimit = 120;
  static constexpr uint32_t kCaptureTimeoutMs = 5000;

  GpuPainter();
  GpuPainter(const GpuPainter&) = delete;
  GpuPainter& operator=(const GpuPainter&) = delete;

  // Opens a runtime (the process's preferred adapter when one is set and present) and a surface
  // presenting through `window`. Fails, leaving nothing open, when any of them or the atlas
  // texture cannot be made: without the atlas every text and icon would be invisible.
  bool Initialize(std::shared_ptr<gpu::PresentationTarget> window, uint32_t width, uint32_t height);
  // The same on a runtime the caller made.
  bool InitializeOn(std::shared_ptr<gpu::GpuRuntime> runtime,
                    std::shared_ptr<gpu::PresentationTarget> window, uint32_t width,
                    uint32_t height);

  bool IsUsable() const;
  // A list to record into, or null: skip this frame.
  DisplayList* BeginFrame();
  // True when the frame was presented. The list goes back to the pool either way.
  bool SubmitFrame(DisplayList* list, const std::array<float, 4>& clearColor, float scale);

  // A picture kept as a GPU texture under the renderer's key: the slot index to record draws
  // with, or -1 (the draw is then deferred). Rows are width x 4 bytes (B8G8R8A8), or width x 8
  // (four 16-bit floats) for high precision. The same key, size and flags with a new version
  // upload into the same texture; anything else about it changing gets a new texture.
  int32_t UploadImage(uint64_t key, const void* pixels, uint32_t width, uint32_t height,
                      uint64_t version, bool premultiplied, bool highPrecision);
  // The slot stays occupied until four more frames have been built: frames already handed to
  // the GPU may still read it, and nothing here waits on the GPU.
  void ReleaseImage(uint64_t key);
  // A texture another device shares by handle (B8G8R8A8 of that size), kept under the key like
  // an uploaded picture: a known key whose texture is still alive answers its slot unchanged.
  // The caller releases the key first when the handle or the size changes.
  int32_t RegisterSharedTexture(uint64_t key, gpu::soft::SharedHandle handle, uint32_t width,
                                uint32_t height);
  size_t ImageSlots() const { return slots_.size(); }
  bool ImageSlotOccupied(int32_t slot) const;
  uint64_t RetiredImages() const { return retiredImages_; }

  // Makes the GPU queue wait (on the queue, not here) until another device's shared fence
  // reaches the value, so that a texture it wrote is complete when sampled. A value not above
  // the last one waited for is already covered.
  bool WaitForFence(gpu::soft::SharedHandle fence, uint64_t value);
  // The shared handle of this painter's fence, made on first use (0 when it cannot be made);
  // it is signalled with the next value after every presented frame.
  gpu::soft::SharedHandle FenceSharedHandle();
  uint64_t LastSignalledFence() const { return lastSignalled_; }

  void RequestCapture() { captureRequested_ = true; }
  // The frame read back at the last presented frame after RequestCapture: B8G8R8A8 rows.
  std::optional<std::vector<std::byte>> TakeCapture(uint32_t& width, uint32_t& height);
  // The current back buffer read back now, whatever frame it holds; nothing when unusable or
  // the read-back fails.
  std::optional<std::vector<std::byte>> CaptureBackBuffer(uint32_t& width, uint32_t& height);
  bool Resize(uint32_t width, uint32_t height);
  void ResetTextAtlas();
  void MarkRuntimeLost();
  uint64_t PresentedFrames() const;

  // How long the surface may keep a frame from starting before each further skipped frame
  // counts as a failure: a completion that never arrives must not stall painting for ever.
  void SetLatencyDeadline(std::chrono::milliseconds deadline) { latencyDeadline_ = deadline; }

  TimingSummary SubmitTimes() const { return submitRing_.Summary(); }
  TimingSummary BatchTimes() const { return batchRing_.Summary(); }
  TimingSummary UploadTimes() const { return uploadRing_.Summary(); }
  TimingSummary PresentTimes() const { return presentRing_.Summary(); }

  uint64_t AtlasUploads() const { return atlasUploads_; }
  uint64_t FramesDropped() const { return pool_.FailedAcquisitions(); }
  uint64_t FramesPacedOut() const { return pacedOut_; }
  uint64_t FramesRefused() const { return refused_; }
  uint64_t CommandsDeferred() const { return deferredTotal_; }
  int32_t LastFrameDeferred() const { return deferredLast_; }
  uint64_t CommandsUnsupported() const { return unsupportedTotal_; }
  uint64_t CaptureFailures() const { return captureFailures_; }
  uint32_t ConsecutiveFailures() const { return consecutiveFailures_; }
  bool Failed() const { return failed_; }
  TextAtlas& Atlas() { return *atlas_; }
  const std::shared_ptr<gpu::GpuRuntime>& Runtime() const { return runtime_; }

 private:
  struct ImageSlot {
    gpu::ResourceHandle texture;
    uint64_t version = 0;
    uint32_t width = 0, height = 0;
    bool premultiplied = false, highPrecision = false;
    uint64_t retireFrame = 0;  // 0: live
  };
  // FNV-1a over the key's eight bytes.
  struct KeyHash {
    size_t operator()(uint64_t key) const;
  };

  bool Failure();
  void Close();
  bool CanTakeImage(uint64_t key, bool havePixels, uint32_t width, uint32_t height) const;
  int32_t FillSlot(uint64_t key, gpu::ResourceHandle texture, uint64_t version, uint32_t width,
                   uint32_t height, bool premultiplied, bool highPrecision);
  void EmptySlot(uint32_t index);
  void RetireImages();

  std::shared_ptr<gpu::GpuRuntime> runtime_;
  std::shared_ptr<gpu::WindowSurface> surface_;
  DisplayListPool pool_{3};
  FrameBatch batch_;
  UiFrame frame_;
  std::unique_ptr<TextAtlas> atlas_;
  gpu::ResourceHandle atlasTexture_;
  uint64_t uploadedGeneration_ = 0;
  size_t writeIndex_ = 0;
  uint64_t frameCounter_ = 0;
  int32_t deferredLast_ = 0;
  uint64_t deferredTotal_ = 0, unsupportedTotal_ = 0, pacedOut_ = 0, refused_ = 0;
  uint64_t captureFailures_ = 0, atlasUploads_ = 0;
  uint32_t consecutiveFailures_ = 0;
  bool failed_ = false, latencySatisfied_ = false, captureRequested_ = false, captureReady_ = false;
  std::optional<std::chrono::steady_clock::time_point> pacedSince_;
  std::chrono::milliseconds latencyDeadline_{1000};
  std::vector<ImageSlot> slots_;
  std::unordered_map<uint64_t, uint32_t, KeyHash> images_;
  std::vector<uint32_t> freeSlots_;
  std::vector<gpu::ResourceHandle> bindings_;
  uint64_t retiredImages_ = 0;
  std::unique_ptr<gpu::FenceBridge> fences_;
  gpu::soft::SharedHandle lastWaitedFence_ = 0;
  uint64_t lastWaitedValue_ = 0, lastSignalled_ = 0;
  std::vector<std::byte> capture_;
  uint32_t captureWidth_ = 0, captureHeight_ = 0;
  TimingRing submitRing_, batchRing_, uploadRing_, presentRing_;
};

// The adapter LUID the application prefers for the GPU interface path (0: none); read by
// Initialize.
void SetPreferredAdapter(uint64_t luid);

}  // namespace crl::ui::render
