#include "audio/capture/recorders/audio_input_monitor.h"

#include <algorithm>

#include "audio/capture/recorders/input_device.h"
#include "platform/text/text_conversion.h"

namespace rhv::media::capture {

AudioInputMonitor::~AudioInputMonitor() {
  Close();
}

std::shared_ptr<crl::audio::AudioDevice> AudioInputMonitor::CurrentDevice() {
  std::lock_guard lock(deviceMutex_);
  return device_;
}

bool AudioInputMonitor::FailOpen(std::u16string message) {
  if (!message.empty()) message_ = std::move(message);
  Close();
  return false;
}

bool AudioInputMonitor::Open(const AudioInputMonitorOptions& options) {
  Close();
  closing_ = false;
  options_ = options;
  message_.clear();
  if (options.sampleRate < 1 || options.channels < 1) {
    return FailOpen(u"The audio input format is invalid.");
  }
  const auto capacity = static_cast<std::size_t>(static_cast<double>(options.sampleRate) *
                                                 std::max(options.bufferSeconds, 0.1));
  ring_ = std::make_unique<crl::audio::AudioRingBuffer>(capacity, options.channels);
  drained_.assign(ring_->Capacity() * static_cast<std::size_t>(options.channels), 0.0f);
  std::shared_ptr<crl::audio::AudioDevice> device = MakeInputDevice(options.deviceFactory);
  if (device == nullptr) return FailOpen(u"No audio input device is available.");
  {
    std::lock_guard lock(deviceMutex_);
    device_ = device;
  }
  if (closing_) return FailOpen({});
  device->SetDeviceId(options.deviceId);
  if (StartInputDevice(*device, options.loopback, options.sampleRate, options.channels,
                       ring_.get())) {
    return true;
  }
  return FailOpen(StartFailureText(*device, options.loopback, u"The audio input could not start."));
}

AudioInputMonitorStatus AudioInputMonitor::GetStatus() {
  AudioInputMonitorStatus status;
  const std::shared_ptr<crl::audio::AudioDevice> device = CurrentDevice();
  if (device == nullptr) {
    status.failed = !message_.empty();
    status.message = message_;
    return status;
  }
  status.running = device->IsRunning();
  status.framesDelivered = static_cast<std::int64_t>(device->FramesCaptured());
  status.overflowCount = static_cast<std::int64_t>(device->OverrunCount());
  status.channelPeaks = device->TakeLevels();
  const std::size_t capacity = drained_.size() / static_cast<std::size_t>(options_.channels);
  while (ring_ != nullptr && ring_->ReadableFrames() > 0) {
    const std::size_t frames = ring_->Read(drained_.data(), capacity);
    if (frames == 0) break;
    const int shown = std::min(options_.channels, SampleSnapshotBuffer::kMaxChannels);
    const std::size_t kept = std::min<std::size_t>(frames, SampleSnapshotBuffer::kMaxFrames);
    waveform_.channels = shown;
    waveform_.frames = kept;
    for (std::size_t i = 0; i < kept; ++i) {
      const float* frame =
          drained_.data() + (frames - kept + i) * static_cast<std::size_t>(options_.channels);
      for (int c = 0; c < shown; ++c) waveform_.samples[i * shown + c] = frame[c];
    }
    ++waveform_.sequence;
  }
  status.waveform = waveform_;
  if (!status.running) {
    const std::string runtimeError = device->RuntimeError();
    status.failed = true;
    status.message = !message_.empty()       ? message_
                     : !runtimeError.empty() ? crl::platform::WidenText(runtimeError)
                                             : std::u16string(u"The audio input stopped.");
  }
  return status;
}

void AudioInputMonitor::Close() {
  closing_ = true;
  std::shared_ptr<crl::audio::AudioDevice> device;
  {
    std::lock_guard lock(deviceMutex_);
    device = std::move(device_);
  }
  if (device != nullptr) device->Stop();
  device.reset();
  ring_.reset();
  drained_.clear();
}

}  // namespace rhv::media::capture
