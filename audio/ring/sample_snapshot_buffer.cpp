#include "audio/ring/sample_snapshot_buffer.h"

#include <algorithm>

namespace rhv::media::capture {

bool SampleSnapshotBuffer::Publish(const float* source, uint64_t frames, int32_t channels) {
  if (source == nullptr || frames == 0 || channels <= 0) return false;
  const int32_t latest = latest_.load(std::memory_order_acquire);
  Slot* slot = nullptr;
  for (int32_t step = 1; step <= 3 && slot == nullptr; ++step) {
    const int32_t index = latest < 0 ? step - 1 : (latest + step) % 3;
    if (index == latest) continue;
    uint8_t expected = kFree;
    if (slots_[index].state.compare_exchange_strong(expected, kWriting,
                                                    std::memory_order_acquire)) {
      slot = &slots_[index];
    }
  }
  if (slot == nullptr) return false;
  SampleSnapshot& snapshot = slot->snapshot;
  snapshot.channels = std::min(channels, kMaxChannels);
  snapshot.frames = std::min(frames, kMaxFrames);
  const uint64_t first = frames - snapshot.frames;
  for (uint64_t f = 0; f < snapshot.frames; ++f) {
    for (int32_t c = 0; c < snapshot.channels; ++c) {
      snapshot.samples[f * snapshot.channels + c] =
          source[(first + f) * static_cast<uint64_t>(channels) + c];
    }
  }
  snapshot.sequence = next_sequence_.fetch_add(1, std::memory_order_relaxed);
  slot->state.store(kFree, std::memory_order_release);
  latest_.store(static_cast<int32_t>(slot - slots_.data()), std::memory_order_release);
  return true;
}

bool SampleSnapshotBuffer::ReadLatest(SampleSnapshot& destination) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int32_t latest = latest_.load(std::memory_order_acquire);
    if (latest < 0) return false;
    Slot& slot = slots_[latest];
    uint8_t expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kReading, std::memory_order_acquire)) {
      continue;
    }
    if (latest_.load(std::memory_order_acquire) == latest) {
      destination = slot.snapshot;
      slot.state.store(kFree, std::memory_order_release);
      return destination.sequence > 0 && destination.frames > 0 &&
             (destination.channels == 1 || destination.channels == 2);
    }
    slot.state.store(kFree, std::memory_order_release);
  }
  return false;
}

}  // namespace rhv::media::capture
