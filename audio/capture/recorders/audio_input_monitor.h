#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/capture/recorders/audio_input_recorder.h"
#include "audio/ring/audio_ring_buffer.h"

namespace rhv::media::capture {

struct AudioInputMonitorOptions {
  std::int32_t sampleRate = 48000;
  std::int32_t channels = 2;
  std::string deviceId;  // empty: the system's default endpoint
  std::u16string deviceName;
  double bufferSeconds = 0.25;
  bool loopback = false;
  AudioDeviceFactory deviceFactory;  // none: the PulseAudio device
};

struct AudioInputMonitorStatus {
  bool running = false;
  bool failed = false;
  std::int64_t framesDelivered = 0;
  std::int64_t overflowCount = 0;
  crl::audio::AudioLevels channelPeaks;  // since the previous status
  SampleSnapshot waveform;
  std::u16string message;
};

// An audio input opened only to be shown: its peaks and a short waveform. It writes no file and
// has no thread of its own: each status read drains the ring the device fills, so what a slow
// reader leaves is dropped and counted by the device as overflows. It never reconnects; its
// owner opens it again.
class AudioInputMonitor {
 public:
  AudioInputMonitor() = default;
  ~AudioInputMonitor();
  AudioInputMonitor(const AudioInputMonitor&) = delete;
  AudioInputMonitor& operator=(const AudioInputMonitor&) = delete;

  // False with the reason in the status; the monitor is then closed.
  bool Open(const AudioInputMonitorOptions& options);
  AudioInputMonitorStatus GetStatus();
  void Close();

 private:
  bool FailOpen(std::u16string message);
  std::shared_ptr<crl::audio::AudioDevice> CurrentDevice();

  AudioInputMonitorOptions options_;
  std::mutex deviceMutex_;  // guards the pointer only, never a call on the device
  std::shared_ptr<crl::audio::AudioDevice> device_;
  std::unique_ptr<crl::audio::AudioRingBuffer> ring_;
  std::vector<float> drained_;
  SampleSnapshot waveform_;
  bool closing_ = false;
  std::u16string message_;
};

}  // namespace rhv::media::capture
