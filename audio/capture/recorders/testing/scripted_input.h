#pragma once

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/capture/recorders/audio_input_recorder.h"
#include "audio/ring/audio_ring_buffer.h"

namespace rhv::media::capture::testing {

// One input endpoint whose samples the test delivers itself. The devices a recorder makes of it
// all stand for it, one at a time; the test thread is the producer of the running one's ring.
class ScriptedInput : public std::enable_shared_from_this<ScriptedInput> {
 public:
  // The answers of the next starts; a start with none left succeeds.
  void QueueStarts(std::vector<bool> answers, std::string error = {}) {
    std::lock_guard lock(mutex_);
    starts_.assign(answers.begin(), answers.end());
    startError_ = std::move(error);
  }
  void Deliver(std::size_t frames, float value, int channels) {
    std::lock_guard lock(mutex_);
    if (!running_ || ring_ == nullptr) return;
    const std::vector<float> block(frames * static_cast<std::size_t>(channels), value);
    const std::size_t taken = ring_->Write(block.data(), frames);
    if (taken < frames) ++overruns_;
    delivered_ += frames;
    peak_ = std::max(peak_, std::fabs(value));
    if (captureStart_ == 0) captureStart_ = firstSampleTime_;
  }
  void Disconnect(std::string error) {
    std::lock_guard lock(mutex_);
    running_ = false;
    runtimeError_ = std::move(error);
  }
  // Stops hang until Unblock, as a driver that never returns would.
  void BlockStops() {
    std::lock_guard lock(mutex_);
    blockStops_ = true;
  }
  void Unblock() {
    {
      std::lock_guard lock(mutex_);
      blockStops_ = false;
    }
    changed_.notify_all();
  }
  // What the devices report as the time of their first sample.
  void SetFirstSampleTime(std::int64_t steadyNanos) {
    std::lock_guard lock(mutex_);
    firstSampleTime_ = steadyNanos;
  }
  int Starts() const {
    std::lock_guard lock(mutex_);
    return startCount_;
  }
  int LiveDevices() const {
    std::lock_guard lock(mutex_);
    return liveDevices_;
  }
  bool Running() const {
    std::lock_guard lock(mutex_);
    return running_;
  }

  AudioDeviceFactory Factory();

 private:
  friend class ScriptedDevice;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<bool> starts_;
  std::string startError_;
  std::string runtimeError_;
  crl::audio::AudioRingBuffer* ring_ = nullptr;
  bool running_ = false;
  bool blockStops_ = false;
  std::uint64_t delivered_ = 0;
  std::uint64_t overruns_ = 0;
  float peak_ = 0.0f;
  std::int64_t captureStart_ = 0;
  std::int64_t firstSampleTime_ = 1;
  int startCount_ = 0;
  int liveDevices_ = 0;
};

class ScriptedDevice final : public crl::audio::AudioDevice {
 public:
  explicit ScriptedDevice(std::shared_ptr<ScriptedInput> input) : input_(std::move(input)) {
    std::lock_guard lock(input_->mutex_);
    ++input_->liveDevices_;
  }
  ~ScriptedDevice() override {
    std::lock_guard lock(input_->mutex_);
    --input_->liveDevices_;
  }
  bool StartOutput(std::int32_t, std::int32_t, crl::audio::AudioRingBuffer*) override {
    return false;
  }
  bool StartInput(std::int32_t, std::int32_t, crl::audio::AudioRingBuffer* ring) override {
    return Start(ring);
  }
  bool StartLoopback(std::int32_t, std::int32_t, crl::audio::AudioRingBuffer* ring) override {
    return Start(ring);
  }
  void Stop() override {
    std::unique_lock lock(input_->mutex_);
    input_->changed_.wait(lock, [&] { return !input_->blockStops_; });
    if (!started_) return;
    started_ = false;
    input_->running_ = false;
    input_->ring_ = nullptr;
  }
  bool IsRunning() const override {
    std::lock_guard lock(input_->mutex_);
    return started_ && input_->running_;
  }
  std::uint64_t FramesCaptured() const override {
    std::lock_guard lock(input_->mutex_);
    return input_->delivered_ - deliveredBefore_;
  }
  crl::audio::SteadyNanos CaptureStartTime() const override {
    std::lock_guard lock(input_->mutex_);
    return input_->captureStart_;
  }
  void ResetCaptureStartTime() override {}
  std::uint64_t OverrunCount() const override {
    std::lock_guard lock(input_->mutex_);
    return input_->overruns_ - overrunsBefore_;
  }
  crl::audio::AudioLevels TakeLevels() override {
    std::lock_guard lock(input_->mutex_);
    crl::audio::AudioLevels levels;
    levels.count = 1;
    levels.peaks[0] = input_->peak_;
    input_->peak_ = 0.0f;
    return levels;
  }
  const std::string& StartError() const override { return startError_; }
  std::string RuntimeError() const override {
    std::lock_guard lock(input_->mutex_);
    return input_->runtimeError_;
  }

 private:
  bool Start(crl::audio::AudioRingBuffer* ring) {
    std::lock_guard lock(input_->mutex_);
    ++input_->startCount_;
    const bool ok = input_->starts_.empty() || input_->starts_.front();
    if (!input_->starts_.empty()) input_->starts_.pop_front();
    if (!ok) {
      startError_ = input_->startError_;
      return false;
    }
    started_ = true;
    input_->ring_ = ring;
    input_->running_ = true;
    input_->runtimeError_.clear();
    deliveredBefore_ = input_->delivered_;
    overrunsBefore_ = input_->overruns_;
    return true;
  }

  std::shared_ptr<ScriptedInput> input_;
  bool started_ = false;
  std::uint64_t deliveredBefore_ = 0;
  std::uint64_t overrunsBefore_ = 0;
  std::string startError_;
};

inline AudioDeviceFactory ScriptedInput::Factory() {
  return [input = shared_from_this()]() -> std::unique_ptr<crl::audio::AudioDevice> {
    return std::make_unique<ScriptedDevice>(input);
  };
}

}  // namespace rhv::media::capture::testing
