#include "audio/capture/recorders/audio_input_recorder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "audio/capture/recorders/input_device.h"
#include "audio/capture/wave/audio_file_writer.h"
#include "audio/devices/audio_endpoints.h"
#include "audio/ring/audio_ring_buffer.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/thread_start.h"
#include "platform/time/rational.h"
#include "platform/time/tick_math.h"

namespace rhv::media::capture {

using crl::audio::AudioDevice;
using crl::audio::SteadyNow;

namespace {

constexpr std::size_t kFramesPerPass = 4096;
constexpr auto kIdlePause = std::chrono::milliseconds(5);
// How long the destructor and a new start wait for a stop before leaving it to its thread.
constexpr std::int64_t kStopWaitNanos = 5'000'000'000;
constexpr const char* kStalled = "The audio endpoint stopped delivering samples.";
constexpr const char16_t* kFailedWhileClosing =
    u"The capture device failed while closing. The recording was left to finish by itself.";

enum class Reconnection { kDone, kStopped, kFailed };

}  // namespace

struct AudioInputRecorder::Core {
  CaptureAudioRecorderOptions options;
  std::unique_ptr<AudioDevice> device;  // under deviceMutex; replaced under deviceChangeMutex too
  std::unique_ptr<crl::audio::AudioRingBuffer> ring;
  std::unique_ptr<AudioFileWriter> writer;
  SampleSnapshotBuffer snapshots;
  std::atomic<bool> running{false};
  std::atomic<bool> stopped{true};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> drain{false};
  std::atomic<bool> failed{false};
  std::atomic<bool> reconnecting{false};
  std::atomic<std::uint32_t> reconnectAttempts{0};
  std::atomic<std::int64_t> framesWritten{0};
  std::atomic<std::int64_t> carriedDelivered{0};
  std::atomic<std::int64_t> carriedOverflows{0};
  std::int32_t writerValue = 0;
  std::atomic<std::int64_t> startTime{0};
  std::atomic<std::int64_t> firstSampleTime{0};
  std::mutex deviceChangeMutex;
  std::mutex deviceMutex;
  std::mutex statusMutex;
  std::u16string message;
  // Wakes the waits of a reconnection when a stop comes, and the owner when the stop is done.
  std::mutex wakeMutex;
  std::condition_variable wake;

  void SetMessage(std::u16string text) {
    std::lock_guard lock(statusMutex);
    message = std::move(text);
  }
  void Fail(std::u16string text) {
    SetMessage(std::move(text));
    failed = true;
  }
  std::unique_ptr<AudioDevice> MakeDevice() const {
    return MakeInputDevice(options.deviceFactory);
  }
  bool StartDevice(AudioDevice& target) {
    return StartInputDevice(target, options.loopback, static_cast<std::int32_t>(options.sampleRate),
                            static_cast<std::int32_t>(options.channels), ring.get());
  }
  // Out of the recording, counted, and stopped; the caller destroys it.
  std::unique_ptr<AudioDevice> TakeDeviceOut() {
    std::unique_ptr<AudioDevice> taken;
    {
      std::lock_guard change(deviceChangeMutex);
      std::lock_guard lock(deviceMutex);
      taken = std::move(device);
    }
    if (taken != nullptr) taken->Stop();
    return taken;
  }
  void Carry(const AudioDevice& gone) {
    carriedDelivered += static_cast<std::int64_t>(gone.FramesCaptured());
    carriedOverflows += static_cast<std::int64_t>(gone.OverrunCount());
  }
  // Waits up to `pause`, less when a stop comes; true when one did.
  bool PauseUnlessStopped(std::chrono::milliseconds pause) {
    std::unique_lock lock(wakeMutex);
    return wake.wait_for(lock, pause, [&] { return stopRequested.load(); });
  }
  bool WriteSilence(std::vector<float>& buffer, std::int64_t frames) {
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    while (frames > 0) {
      const auto piece = std::min<std::int64_t>(frames, kFramesPerPass);
      if (!writer->Write(buffer.data(), static_cast<std::uint64_t>(piece))) return false;
      frames -= piece;
    }
    return true;
  }
};

namespace {

using Core = AudioInputRecorder::Core;

// Whether the endpoint that the options name is listed; true when they name none or bring a
// device of their own.
bool ChosenEndpointConnected(const CaptureAudioRecorderOptions& options) {
  if (options.deviceFactory || options.deviceId.empty()) return true;
  const auto endpoints = crl::audio::EnumerateAudioDevices(!options.loopback);
  return std::any_of(endpoints.begin(), endpoints.end(),
                     [&](const auto& e) { return e.id == options.deviceId; });
}

Reconnection Reconnect(Core& core, std::vector<float>& buffer, std::int64_t progressTime) {
  core.reconnecting = true;
  core.SetMessage(u"Audio device disconnected. Reconnecting...");
  if (std::unique_ptr<AudioDevice> lost = core.TakeDeviceOut()) core.Carry(*lost);
  for (int attempt = 0;; ++attempt) {
    if (core.stopRequested) break;
    ++core.reconnectAttempts;
    // A chosen device that is still away is waited for: the default device would otherwise
    // stand in for it and the take would go on recording another input.
    std::unique_ptr<AudioDevice> fresh =
        ChosenEndpointConnected(core.options) ? core.MakeDevice() : nullptr;
    if (fresh != nullptr) fresh->SetDeviceId(core.options.deviceId);
    {
      std::unique_lock change(core.deviceChangeMutex);
      if (core.stopRequested) break;
      AudioDevice* installed = fresh.get();
      {
        std::lock_guard lock(core.deviceMutex);
        core.device = std::move(fresh);
      }
      if (installed != nullptr && core.StartDevice(*installed) && !core.stopRequested) {
        // The outage becomes silence, so that the file keeps the take's timing.
        const std::int64_t gap = static_cast<std::int64_t>(
            static_cast<double>(core.options.sampleRate) *
            static_cast<double>(SteadyNow() - progressTime) / 1e9);
        if (!core.WriteSilence(buffer, gap)) {
          core.Fail(crl::platform::WidenText(core.writer->LastError()));
          core.reconnecting = false;
          return Reconnection::kFailed;
        }
        core.framesWritten = core.writer->FramesWritten();
        core.reconnecting = false;
        core.SetMessage({});
        return Reconnection::kDone;
      }
    }
    std::unique_ptr<AudioDevice> refused = core.TakeDeviceOut();
    const int doublings = std::min(attempt, 5);
    const auto pause = std::chrono::milliseconds(std::min(250 << doublings, 5000));
    if (core.PauseUnlessStopped(pause)) break;
  }
  core.reconnecting = false;
  return Reconnection::kStopped;
}

void EndAsFailed(Core& core, const std::string& fault) {
  core.Fail(fault.empty() ? std::u16string(u"The capture device stopped.")
                          : u"The capture device stopped: " + crl::platform::WidenText(fault));
}

void Record(std::shared_ptr<Core> shared) {
  Core& core = *shared;
  const auto channels = static_cast<std::int32_t>(core.options.channels);
  std::vector<float> buffer(kFramesPerPass * static_cast<std::size_t>(channels), 0.0f);
  std::int64_t progressTime = SteadyNow();
  std::uint64_t lastDelivered = 0;
  for (;;) {
    const bool drain = core.drain;
    const std::size_t frames = std::min(core.ring->ReadableFrames(), kFramesPerPass);
    if (frames > 0) {
      core.ring->Read(buffer.data(), frames);
      core.snapshots.Publish(buffer.data(), frames, channels);
      if (core.firstSampleTime == 0) {
        std::lock_guard lock(core.deviceMutex);
        if (core.device != nullptr) core.firstSampleTime = core.device->CaptureStartTime();
      }
      if (!core.writer->Write(buffer.data(), frames)) {
        core.Fail(crl::platform::WidenText(core.writer->LastError()));
        break;
      }
      core.framesWritten = core.writer->FramesWritten();
      continue;
    }
    if (drain) break;
    bool present = false;
    bool lost = false;
    std::string fault;
    {
      std::lock_guard lock(core.deviceMutex);
      if (core.device != nullptr) {
        present = true;
        const std::int64_t now = SteadyNow();
        const std::uint64_t delivered = core.device->FramesCaptured();
        if (delivered != lastDelivered) {
          lastDelivered = delivered;
          progressTime = now;
        }
        const auto timeout = static_cast<std::int64_t>(core.options.stallTimeoutMs) * 1'000'000;
        if (!core.device->IsRunning()) {
          lost = true;
          fault = core.device->RuntimeError();
        } else if (!core.options.stallDetectionOff && timeout > 0 &&
                   now - progressTime >= timeout) {
          lost = true;
          fault = kStalled;
        }
      }
    }
    if (core.stopRequested || !present || !lost) {
      std::this_thread::sleep_for(kIdlePause);
      continue;
    }
    if (!core.options.reconnect) {
      EndAsFailed(core, fault);
      break;
    }
    const Reconnection reconnection = Reconnect(core, buffer, progressTime);
    if (reconnection == Reconnection::kDone) {
      progressTime = SteadyNow();
      lastDelivered = 0;
      continue;
    }
    break;  // a failed write of the gap has said why; a stop ends quietly
  }
  core.writer->Close();
  core.framesWritten = core.writer->FramesWritten();
}

void Release(std::shared_ptr<Core> shared, std::thread recording) {
  Core& core = *shared;
  std::unique_ptr<AudioDevice> device = core.TakeDeviceOut();
  core.drain = true;
  if (recording.joinable()) recording.join();
  if (device != nullptr) core.Carry(*device);
  device.reset();
  core.ring.reset();
  core.running = false;
  {
    std::lock_guard lock(core.wakeMutex);
    core.stopped = true;
  }
  core.wake.notify_all();
}

}  // namespace

AudioInputRecorder::AudioInputRecorder() : core_(std::make_shared<Core>()) {}

AudioInputRecorder::~AudioInputRecorder() {
  StopAndWaitUntil(SteadyNow() + kStopWaitNanos);
}

bool AudioInputRecorder::Start(const CaptureAudioRecorderOptions& options) {
  StopAndWaitUntil(SteadyNow() + kStopWaitNanos);
  core_ = std::make_shared<Core>();
  Core& core = *core_;
  core.options = options;
  core.startTime = options.takeStart;

  if (!options.deviceFactory && !options.deviceId.empty()) {
    // The system's default would stand in for an unknown id: the chosen device is looked for.
    if (!ChosenEndpointConnected(options)) {
      const std::u16string name =
          options.deviceName.empty() ? u"The chosen audio device" : options.deviceName;
      core.Fail(name +
                u" is not connected, and this source records that device rather than whichever "
                u"one the system is using.");
      return false;
    }
  }
  core.writer = MakeAudioFileWriter(static_cast<int>(options.formatCode));
  if (core.writer == nullptr) {
    core.Fail(u"This system cannot create the requested audio recording format.");
    return false;
  }
  AudioFileFormat format;
  format.sampleRate = static_cast<std::int32_t>(options.sampleRate);
  format.channelCount = static_cast<std::int32_t>(options.channels);
  format.originator = options.originator;
  format.description = options.label;
  format.timeReference = static_cast<std::int64_t>(options.timeReference);
  if (!core.writer->Open(options.path, format)) {
    core.Fail(crl::platform::WidenText(core.writer->LastError()));
    return false;
  }
  core.writerValue = core.writer->AuxValue();
  const auto capacity = static_cast<std::uint64_t>(static_cast<double>(options.sampleRate) *
                                                   std::max(options.bufferSeconds, 0.1));
  core.ring = std::make_unique<crl::audio::AudioRingBuffer>(
      capacity, static_cast<std::int32_t>(options.channels));
  std::unique_ptr<AudioDevice> device = core.MakeDevice();
  if (device == nullptr) {
    core.Fail(u"No audio device is available.");
    core.writer->Close();
    return false;
  }
  device->SetDeviceId(options.deviceId);
  if (!core.StartDevice(*device)) {
    core.Fail(StartFailureText(*device, options.loopback, u"The audio device could not start."));
    device.reset();
    core.writer->Close();
    return false;
  }
  {
    std::lock_guard lock(core.deviceMutex);
    core.device = std::move(device);
  }
  core.running = true;
  recording_ = crl::platform::StartThread({"audio-recorder", crl::platform::ThreadPriority::AboveNormal},
                                          [shared = core_] { Record(shared); });
  return true;
}

void AudioInputRecorder::RequestStop() {
  Core& core = *core_;
  if (!core.running) {
    if (core.writer != nullptr) core.writer->Close();
    core.stopped = true;
    return;
  }
  // One release per recording, also when an earlier one was left behind at its deadline.
  if (core.stopRequested) return;
  core.stopped = false;
  {
    std::lock_guard lock(core.wakeMutex);
    core.stopRequested = true;
  }
  core.wake.notify_all();
  release_ = crl::platform::StartThread(
      {"audio-release"}, [shared = core_, recording = std::move(recording_)]() mutable {
        Release(std::move(shared), std::move(recording));
      });
}

void AudioInputRecorder::StopAndWait() {
  RequestStop();
  if (release_.joinable()) release_.join();
  if (!core_->running && core_->writer != nullptr) core_->writer->Close();
}

bool AudioInputRecorder::StopAndWaitUntil(std::int64_t deadline) {
  RequestStop();
  Core& core = *core_;
  if (release_.joinable()) {
    bool done = false;
    {
      std::unique_lock lock(core.wakeMutex);
      done = core.wake.wait_for(
          lock, std::chrono::nanoseconds(std::max<std::int64_t>(deadline - SteadyNow(), 0)),
          [&] { return core.stopped.load(); });
    }
    if (!done) {
      // The release thread keeps the recording alive and closes it if the device ever lets go.
      release_.detach();
      core.Fail(kFailedWhileClosing);
      return false;
    }
    release_.join();
  }
  if (!core.running && core.writer != nullptr) core.writer->Close();
  return true;
}

AudioInputRecorderStatus AudioInputRecorder::GetStatus() {
  Core& core = *core_;
  AudioInputRecorderStatus status;
  status.running = core.running;
  status.failed = core.failed;
  status.reconnecting = core.reconnecting;
  status.reconnectAttempts = core.reconnectAttempts;
  status.framesWritten = core.framesWritten;
  status.writerValue = core.writerValue;
  status.framesDelivered = core.carriedDelivered;
  status.overflowCount = core.carriedOverflows;
  {
    std::lock_guard lock(core.deviceMutex);
    if (core.device != nullptr) {
      status.framesDelivered += static_cast<std::int64_t>(core.device->FramesCaptured());
      status.overflowCount += static_cast<std::int64_t>(core.device->OverrunCount());
      status.channelPeaks = core.device->TakeLevels();
      if (!core.snapshots.ReadLatest(status.waveform)) status.waveform = SampleSnapshot{};
    }
  }
  std::lock_guard lock(core.statusMutex);
  status.message = core.message;
  return status;
}

bool AudioInputRecorder::IsStopped() const {
  return core_->stopped;
}

void AudioInputRecorder::SetStartTime(std::int64_t steadyNanos) {
  core_->startTime = steadyNanos;
}

std::int64_t AudioInputRecorder::StartOffset() const {
  const std::int64_t start = core_->startTime;
  const std::int64_t first = core_->firstSampleTime;
  if (start == 0 || first == 0) return 0;
  return crl::MulDiv128(first - start, crl::kTicksPerSecond, 1'000'000'000);
}

std::int64_t AudioInputRecorder::RecordedDuration() const {
  const std::uint32_t rate = core_->options.sampleRate;
  if (rate == 0) return 0;
  return crl::MulDiv128(core_->framesWritten, crl::kTicksPerSecond, rate);
}

}  // namespace rhv::media::capture
