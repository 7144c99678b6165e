#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/devices/audio_device_info.h"
#include "audio/ring/audio_ring_buffer.h"

namespace crl::audio {

// Steady-clock (CLOCK_MONOTONIC) time in nanoseconds; 0 means "not known yet".
using SteadyNanos = int64_t;
SteadyNanos SteadyNow();

// Per-channel peaks since the previous take, as linear amplitudes (not clamped).
struct AudioLevels {
  int32_t count = 0;
  std::array<float, 32> peaks{};
};

// One stream of one endpoint: output renders what a producer writes into the ring, input and
// loopback capture into it. The device only borrows the ring. Control calls come from one thread
// at a time; the readers may be called from any thread.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  virtual bool StartOutput(int32_t sampleRate, int32_t channels, AudioRingBuffer* ring) = 0;
  virtual bool StartInput(int32_t sampleRate, int32_t channels, AudioRingBuffer* ring) = 0;
  virtual bool StartLoopback(int32_t sampleRate, int32_t channels, AudioRingBuffer* ring) = 0;
  // The endpoint of the next start; empty follows the system default.
  virtual void SetDeviceId(std::string) {}
  virtual AudioDeviceInfo Info() const { return {}; }
  virtual void Stop() = 0;
  virtual void Flush() {}
  virtual bool IsRunning() const = 0;
  virtual uint64_t FramesPlayed() const { return 0; }
  virtual uint64_t PositionAt(SteadyNanos) const { return FramesPlayed(); }
  virtual uint64_t FramesCaptured() const = 0;
  virtual SteadyNanos OutputStartTime() const { return 0; }
  virtual SteadyNanos CaptureStartTime() const = 0;
  virtual void ResetCaptureStartTime() = 0;
  virtual uint64_t UnderrunCount() const { return 0; }
  virtual uint64_t OverrunCount() const = 0;
  virtual AudioLevels TakeLevels() = 0;
  virtual const std::string& StartError() const = 0;
  virtual std::string RuntimeError() const = 0;
};

}  // namespace crl::audio
