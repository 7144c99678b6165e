#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/devices/audio_device.h"

struct pa_mainloop;

namespace rhv::media::capture {

// The sound of one application alone, driven by the audio recorder like a microphone: a
// monitor stream on every stream that a process of the application's tree plays, following
// them as they come and go, mixed into the ring and paced by the clock, with silence while the
// application plays nothing. It ends when the application quits.
class ProcessLoopbackDevice final : public crl::audio::AudioDevice {
 public:
  ProcessLoopbackDevice(std::string applicationId, std::u16string displayName);
  ~ProcessLoopbackDevice() override;

  bool StartOutput(std::int32_t sampleRate, std::int32_t channels,
                   crl::audio::AudioRingBuffer* ring) override;
  bool StartInput(std::int32_t sampleRate, std::int32_t channels,
                  crl::audio::AudioRingBuffer* ring) override;
  bool StartLoopback(std::int32_t sampleRate, std::int32_t channels,
                     crl::audio::AudioRingBuffer* ring) override;
  void Stop() override;
  bool IsRunning() const override { return running_; }
  std::uint64_t FramesCaptured() const override { return framesDelivered_; }
  crl::audio::SteadyNanos CaptureStartTime() const override { return firstSampleTime_; }
  void ResetCaptureStartTime() override { firstSampleTime_ = 0; }
  std::uint64_t OverrunCount() const override { return overflows_; }
  crl::audio::AudioLevels TakeLevels() override;
  const std::string& StartError() const override { return startError_; }
  std::string RuntimeError() const override;

  class Capture;

 private:
  friend class Capture;
  void FinishStart(bool ok, std::string error);
  void SetRuntimeError(std::string error);
  void PublishLoop(pa_mainloop* loop);
  void RaisePeaks(const float* frames, std::size_t count);

  const std::string applicationId_;
  const std::u16string displayName_;
  std::int32_t sampleRate_ = 0;
  std::int32_t channels_ = 0;
  crl::audio::AudioRingBuffer* ring_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> running_{false};
  std::atomic<std::uint64_t> framesDelivered_{0};
  std::atomic<std::int64_t> firstSampleTime_{0};
  std::atomic<std::uint64_t> overflows_{0};
  std::int32_t peakChannels_ = 0;
  std::array<std::atomic<float>, 32> peaks_{};
  std::mutex loopMutex_;  // the capture's loop, woken by Stop
  pa_mainloop* loop_ = nullptr;
  mutable std::mutex errorMutex_;
  std::string runtimeError_;
  std::mutex startMutex_;
  std::condition_variable startChanged_;
  bool startSignalled_ = false;
  bool startOk_ = false;
  std::string startError_;
};

// The device of an application-audio source; none without an id.
std::unique_ptr<crl::audio::AudioDevice> MakeProcessLoopbackDevice(const std::string& applicationId,
                                                                   const std::u16string& displayName);

}  // namespace rhv::media::capture
