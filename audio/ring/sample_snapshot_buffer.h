#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace rhv::media::capture {

// The newest few hundred frames of an input, for on-screen display.
struct SampleSnapshot {
  uint64_t sequence = 0;  // 0: never published
  int32_t channels = 0;   // 1 or 2
  uint64_t frames = 0;    // 1 to 512
  float samples[1024] = {};
};

// Three slots between one writer and one reader: the writer never writes the newest slot and the
// reader only reads it, so neither ever waits for the other.
class SampleSnapshotBuffer {
 public:
  static constexpr uint64_t kMaxFrames = 512;
  static constexpr int32_t kMaxChannels = 2;

  // Writer only: keeps the last 512 frames and the first two channels of the source.
  bool Publish(const float* source, uint64_t frames, int32_t channels);
  // Reader only: true when a valid snapshot was copied into `destination`.
  bool ReadLatest(SampleSnapshot& destination);

 private:
  enum SlotState : uint8_t { kFree = 0, kWriting = 1, kReading = 2 };
  struct Slot {
    std::atomic<uint8_t> state{kFree};
    SampleSnapshot snapshot;
  };
  std::array<Slot, 3> slots_;
  // Read by the reader while the writer moves it on, hence atomic.
  std::atomic<int32_t> latest_{-1};
  std::atomic<uint64_t> next_sequence_{1};
};

}  // namespace rhv::media::capture
