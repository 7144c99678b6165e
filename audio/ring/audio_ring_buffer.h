#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace crl::audio {

// A single-producer, single-consumer ring of interleaved 32-bit float frames between an audio
// stream thread and its user. Nothing here locks or allocates after construction; each side
// writes only its own position, and the two positions sit on separate cache lines so the
// producer and the consumer never share one.
class AudioRingBuffer {
 public:
  // Capacity in frames and channels per frame; values below 1 become 1.
  AudioRingBuffer(size_t capacity, int32_t channels);

  AudioRingBuffer(const AudioRingBuffer&) = delete;
  AudioRingBuffer& operator=(const AudioRingBuffer&) = delete;

  size_t Capacity() const { return capacity_; }
  int32_t Channels() const { return channels_; }

  // Consumer only: copies up to `frames` of the oldest frames out; returns how many.
  size_t Read(float* destination, size_t frames);
  // Producer only: copies up to `frames` frames in, as many as there is room for.
  size_t Write(const float* source, size_t frames);
  // Producer only: as Write with zero samples.
  size_t WriteSilence(size_t frames);

  size_t ReadableFrames() const;
  size_t WritableFrames() const;

  // Set by the producer after its last frame; the output stream stops counting underruns then.
  std::atomic<bool> endOfStream{false};

 private:
  template <typename CopyIn>
  size_t Produce(size_t frames, CopyIn copy);

  size_t capacity_;
  int32_t channels_;
  std::vector<float> samples_;
  alignas(64) std::atomic<uint64_t> read_position_{0};
  alignas(64) std::atomic<uint64_t> write_position_{0};
};

}  // namespace crl::audio
