#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/devices/audio_device.h"

struct pa_mainloop;

namespace crl::audio {

// An AudioDevice over PulseAudio: each start runs one stream thread that owns its own main loop
// and context. An output that names its endpoint never moves to another one, so a vanished
// device ends the stream instead of playing elsewhere; an output that follows the default ends
// when the server's default output changes, and its user reopens the new default.
class PulseAudioDevice final : public AudioDevice {
 public:
  PulseAudioDevice();
  ~PulseAudioDevice() override;

  bool StartOutput(int32_t sampleRate, int32_t channels, AudioRingBuffer* ring) override;
  bool StartInput(int32_t sampleRate, int32_t channels, AudioRingBuffer* ring) override;
  bool StartLoopback(int32_t sampleRate, int32_t channels, AudioRingBuffer* ring) override;
  void SetDeviceId(std::string id) override;
  AudioDeviceInfo Info() const override;
  void Stop() override;
  bool IsRunning() const override;
  uint64_t FramesPlayed() const override;
  uint64_t PositionAt(SteadyNanos now) const override;
  uint64_t FramesCaptured() const override;
  SteadyNanos OutputStartTime() const override;
  SteadyNanos CaptureStartTime() const override;
  void ResetCaptureStartTime() override;
  uint64_t UnderrunCount() const override;
  uint64_t OverrunCount() const override;
  AudioLevels TakeLevels() override;
  const std::string& StartError() const override;
  std::string RuntimeError() const override;

 private:
  friend class StreamThread;
  enum Mode { kOutput = 0, kInput = 1, kLoopback = 2 };

  bool Start(Mode mode, int32_t sampleRate, int32_t channels, AudioRingBuffer* ring);
  void ReportStart(bool ok, const std::string& message);
  void RecordRuntimeError(const std::string& message);
  void Meter(const float* samples, size_t frames);
  void PublishClock(uint64_t position, SteadyNanos stamp);
  void PublishWake(pa_mainloop* loop);

  Mode mode_ = kOutput;
  std::string requested_id_;
  AudioDeviceInfo info_;
  int32_t sample_rate_ = 0;
  int32_t channels_ = 0;
  AudioRingBuffer* ring_ = nullptr;

  mutable std::mutex error_mutex_;
  std::string runtime_error_;

  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};

  std::atomic<uint64_t> frames_played_{0};
  // The output clock, published by the stream thread under a sequence counter.
  std::atomic<uint64_t> clock_sequence_{0};
  std::atomic<uint64_t> clock_position_{0};
  std::atomic<SteadyNanos> clock_stamp_{0};
  std::atomic<int32_t> clock_rate_{0};
  std::atomic<uint32_t> clock_max_extra_{0};

  std::atomic<uint64_t> frames_captured_{0};
  std::atomic<SteadyNanos> output_start_{0};
  std::atomic<SteadyNanos> capture_start_{0};
  std::atomic<uint64_t> underruns_{0};
  std::atomic<uint64_t> overruns_{0};

  std::atomic<int32_t> level_count_{0};
  std::array<std::atomic<float>, 32> levels_{};

  std::mutex wake_mutex_;
  pa_mainloop* wake_ = nullptr;

  std::mutex start_mutex_;
  std::condition_variable start_changed_;
  bool ready_ = false;
  bool ok_ = false;
  std::string start_error_;
};

std::unique_ptr<AudioDevice> CreatePulseAudioDevice();

}  // namespace crl::audio
