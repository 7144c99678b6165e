#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "media/capture/frames/capture_frame.h"

namespace rhv::media::capture {

// Frames from one source worker (the producer) to one session thread (the consumer), lock-free.
// The ring owns its slots, so steady recording reuses their buffers. A source never waits on it:
// a frame that finds no room, or a closed ring, is counted as dropped.
class CaptureFrameRing {
 public:
  // Holds at most max(capacity, 1) frames (one slot always stays empty).
  explicit CaptureFrameRing(std::int32_t capacity);
  CaptureFrameRing(const CaptureFrameRing&) = delete;
  CaptureFrameRing& operator=(const CaptureFrameRing&) = delete;

  // Producer: a slot to fill and Commit or Abort, or null.
  CaptureFrame* Acquire();
  void Commit();
  // Gives the acquired slot back unpublished, releasing its payload.
  void Abort();
  void AddDrops(std::int64_t count);

  // Consumer: the oldest queued frame, or null; Pop frees it.
  CaptureFrame* Peek();
  void Pop(CaptureFrame* frame);

  std::int32_t QueuedCount() const;
  // A close while the producer holds a slot lets that frame through, then closes. Answers the
  // state before.
  std::int32_t Close();
  bool IsClosed() const { return state_.load(std::memory_order_acquire) == kClosed; }
  void Reopen();

  std::int64_t DroppedCount() const { return dropped_.load(std::memory_order_relaxed); }
  std::int64_t CommittedCount() const { return committed_.load(std::memory_order_relaxed); }

 private:
  static constexpr std::uint8_t kOpen = 0;
  static constexpr std::uint8_t kHeld = 1;
  static constexpr std::uint8_t kCloseWhileHeld = 2;
  static constexpr std::uint8_t kClosed = 3;

  std::int64_t Next(std::int64_t index) const { return index + 1 == slotCount_ ? 0 : index + 1; }
  bool Full() const;
  // Leaves the held state after Commit or Abort.
  void Release();

  std::int64_t slotCount_;
  std::unique_ptr<CaptureFrame[]> slots_;
  alignas(64) std::atomic<std::int64_t> write_{0};
  alignas(64) std::atomic<std::int64_t> read_{0};
  std::atomic<std::uint8_t> state_{kOpen};
  std::atomic<std::int64_t> dropped_{0};
  std::atomic<std::int64_t> committed_{0};
};

}  // namespace rhv::media::capture
