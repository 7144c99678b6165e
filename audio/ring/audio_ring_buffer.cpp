#include "audio/ring/audio_ring_buffer.h"

#include <algorithm>
#include <cstring>

namespace crl::audio {

AudioRingBuffer::AudioRingBuffer(size_t capacity, int32_t channels)
    : capacity_(std::max<size_t>(capacity, 1)),
      channels_(std::max<int32_t>(channels, 1)),
      samples_(capacity_ * static_cast<size_t>(channels_), 0.0f) {}

size_t AudioRingBuffer::ReadableFrames() const {
  const uint64_t write = write_position_.load(std::memory_order_acquire);
  const uint64_t read = read_position_.load(std::memory_order_acquire);
  return static_cast<size_t>(write - read);
}

size_t AudioRingBuffer::WritableFrames() const {
  return capacity_ - ReadableFrames();
}

size_t AudioRingBuffer::Read(float* destination, size_t frames) {
  if (destination == nullptr || frames == 0) return 0;
  const uint64_t read = read_position_.load(std::memory_order_relaxed);
  const uint64_t write = write_position_.load(std::memory_order_acquire);
  const size_t count = std::min<size_t>(frames, static_cast<size_t>(write - read));
  if (count == 0) return 0;
  const size_t channels = static_cast<size_t>(channels_);
  const size_t start = static_cast<size_t>(read % capacity_);
  const size_t first = std::min(count, capacity_ - start);
  std::memcpy(destination, samples_.data() + start * channels, first * channels * sizeof(float));
  if (count > first) {
    std::memcpy(destination + first * channels, samples_.data(),
                (count - first) * channels * sizeof(float));
  }
  read_position_.store(read + count, std::memory_order_release);
  return count;
}

template <typename CopyIn>
size_t AudioRingBuffer::Produce(size_t frames, CopyIn copy) {
  if (frames == 0) return 0;
  const uint64_t write = write_position_.load(std::memory_order_relaxed);
  const uint64_t read = read_position_.load(std::memory_order_acquire);
  const size_t room = capacity_ - static_cast<size_t>(write - read);
  const size_t count = std::min(frames, room);
  if (count == 0) return 0;
  const size_t channels = static_cast<size_t>(channels_);
  const size_t start = static_cast<size_t>(write % capacity_);
  const size_t first = std::min(count, capacity_ - start);
  copy(samples_.data() + start * channels, 0, first * channels);
  if (count > first) copy(samples_.data(), first * channels, (count - first) * channels);
  write_position_.store(write + count, std::memory_order_release);
  return count;
}

size_t AudioRingBuffer::Write(const float* source, size_t frames) {
  if (source == nullptr) return 0;
  return Produce(frames, [source](float* to, size_t offset, size_t samples) {
    std::memcpy(to, source + offset, samples * sizeof(float));
  });
}

size_t AudioRingBuffer::WriteSilence(size_t frames) {
  return Produce(frames,
                 [](float* to, size_t, size_t samples) { std::fill(to, to + samples, 0.0f); });
}

}  // namespace crl::audio
