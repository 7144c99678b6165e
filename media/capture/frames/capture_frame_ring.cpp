#include "media/capture/frames/capture_frame_ring.h"

#include <algorithm>

namespace rhv::media::capture {

CaptureFrameRing::CaptureFrameRing(std::int32_t capacity)
    : slotCount_(std::max(capacity, 1) + 1),
      slots_(std::make_unique<CaptureFrame[]>(static_cast<std::size_t>(slotCount_))) {}

bool CaptureFrameRing::Full() const {
  return Next(write_.load(std::memory_order_relaxed)) == read_.load(std::memory_order_acquire);
}

CaptureFrame* CaptureFrameRing::Acquire() {
  std::uint8_t state = state_.load(std::memory_order_acquire);
  if (state == kOpen) {
    if (Full()) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      return nullptr;
    }
    if (state_.compare_exchange_strong(state, kHeld, std::memory_order_acq_rel)) {
      return &slots_[static_cast<std::size_t>(write_.load(std::memory_order_relaxed))];
    }
  }
  // Held by a previous Acquire: nothing to count; closed: the frame is lost.
  if (state == kClosed) dropped_.fetch_add(1, std::memory_order_relaxed);
  return nullptr;
}

void CaptureFrameRing::Release() {
  std::uint8_t held = kHeld;
  if (!state_.compare_exchange_strong(held, kOpen, std::memory_order_acq_rel)) {
    state_.store(kClosed, std::memory_order_release);
  }
}

void CaptureFrameRing::Commit() {
  const std::uint8_t state = state_.load(std::memory_order_acquire);
  if (state != kHeld && state != kCloseWhileHeld) return;
  write_.store(Next(write_.load(std::memory_order_relaxed)), std::memory_order_release);
  committed_.fetch_add(1, std::memory_order_relaxed);
  Release();
}

void CaptureFrameRing::Abort() {
  const std::uint8_t state = state_.load(std::memory_order_acquire);
  if (state != kHeld && state != kCloseWhileHeld) return;
  slots_[static_cast<std::size_t>(write_.load(std::memory_order_relaxed))].gpuPayload.Reset();
  Release();
}

void CaptureFrameRing::AddDrops(std::int64_t count) {
  if (count > 0) dropped_.fetch_add(count, std::memory_order_relaxed);
}

CaptureFrame* CaptureFrameRing::Peek() {
  const std::int64_t read = read_.load(std::memory_order_relaxed);
  if (read == write_.load(std::memory_order_acquire)) return nullptr;
  return &slots_[static_cast<std::size_t>(read)];
}

void CaptureFrameRing::Pop(CaptureFrame* frame) {
  if (frame == nullptr) return;
  frame->gpuPayload.Reset();
  read_.store(Next(read_.load(std::memory_order_relaxed)), std::memory_order_release);
}

std::int32_t CaptureFrameRing::QueuedCount() const {
  std::int64_t queued =
      write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
  if (queued < 0) queued += slotCount_;
  return static_cast<std::int32_t>(queued);
}

std::int32_t CaptureFrameRing::Close() {
  for (;;) {
    std::uint8_t state = state_.load(std::memory_order_acquire);
    if (state == kCloseWhileHeld || state == kClosed) return state;
    const std::uint8_t closed = state == kHeld ? kCloseWhileHeld : kClosed;
    if (state_.compare_exchange_weak(state, closed, std::memory_order_acq_rel)) return state;
  }
}

void CaptureFrameRing::Reopen() {
  std::uint8_t closed = kClosed;
  state_.compare_exchange_strong(closed, kOpen, std::memory_order_acq_rel);
}

}  // namespace rhv::media::capture
