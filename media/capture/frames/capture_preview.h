#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "media/capture/frames/capture_frame.h"

namespace rhv::media::capture {

// A read-only CPU view of a frame's planes. It does not own the frame; a view of a payload
// unmaps it when released, before the frame goes back to its ring.
struct CaptureFrameView {
  const std::uint8_t* plane0 = nullptr;
  std::int32_t stride0 = 0;
  const std::uint8_t* plane1 = nullptr;
  std::int32_t stride1 = 0;
  std::uint8_t planeCount = 0;

  CaptureFrameView() = default;
  ~CaptureFrameView();
  CaptureFrameView(const CaptureFrameView&) = delete;
  CaptureFrameView& operator=(const CaptureFrameView&) = delete;
  CaptureFrameView(CaptureFrameView&& other) noexcept;

  void Release();

 private:
  friend CaptureFrameView MakeFrameView(const CaptureFrame& frame);
  void* payload_ = nullptr;
  const CaptureGpuPayloadOps* ops_ = nullptr;
};

// An empty view (no planes) when the frame holds fewer bytes than its size needs.
CaptureFrameView MakeFrameView(const CaptureFrame& frame);

// A small picture for the interface: BGRA rows without padding, alpha 255.
struct CapturePreviewImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;
  std::int64_t sequence = 0;  // 1 for a buffer's first picture
};

// Turns at most eight frames a second of picture time into scaled-down pictures for any number
// of readers. One thread offers; readers and the offering thread never wait for each other.
class CapturePreviewBuffer {
 public:
  static constexpr std::int32_t kDefaultMaxSize = 720;

  // Called by the session's thread for each frame out of the ring; true when a picture was made.
  bool Offer(const CaptureFrame& frame);
  // The newest picture; false before the first one.
  bool ReadPreview(CapturePreviewImage& picture);

  void SetEnabled(bool enabled) { enabled_.store(enabled, std::memory_order_relaxed); }
  bool Enabled() const { return enabled_.load(std::memory_order_relaxed); }
  // The longest side of a picture in pixels.
  void SetMaxSize(std::int32_t pixels) { maxSize_.store(pixels, std::memory_order_relaxed); }
  std::int32_t MaxSize() const { return maxSize_.load(std::memory_order_relaxed); }
  std::int64_t PicturesMade() const { return made_.load(std::memory_order_relaxed); }
  std::int64_t PicturesSkipped() const { return skipped_.load(std::memory_order_relaxed); }

 private:
  bool Skip();

  std::array<CapturePreviewImage, 3> slots_;
  // -1 being written, 0 free, n > 0 read by n readers.
  std::array<std::atomic<std::int32_t>, 3> states_{};
  std::atomic<std::int32_t> published_{-1};
  std::atomic<std::int64_t> publishedSequence_{0};
  std::atomic<bool> enabled_{false};
  std::atomic<std::int32_t> maxSize_{kDefaultMaxSize};
  std::atomic<std::int64_t> made_{0};
  std::atomic<std::int64_t> skipped_{0};
  // The offering thread's own.
  std::int32_t next_ = 0;
  std::int64_t lastTimestamp_ = 0;
  bool hasLast_ = false;
};

}  // namespace rhv::media::capture
