#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "audio/devices/audio_device.h"
#include "audio/ring/sample_snapshot_buffer.h"

namespace rhv::media::capture {

// Makes the device of a recording or monitor: the first one and every replacement.
using AudioDeviceFactory = std::function<std::unique_ptr<crl::audio::AudioDevice>()>;

struct CaptureAudioRecorderOptions {
  std::u16string path;
  std::uint32_t formatCode = 0;  // broadcast wave of 32-bit floats
  std::uint32_t sampleRate = 48000;
  std::uint32_t channels = 2;
  std::uint64_t timeReference = 0;  // in samples
  std::u16string label;             // the file's description
  std::u16string originator = u"Reelhaven";
  std::string deviceId;  // empty: the system's default endpoint
  std::u16string deviceName;
  bool loopback = false;  // records what an output endpoint plays
  double bufferSeconds = 2.0;
  AudioDeviceFactory deviceFactory;  // none: the PulseAudio device
  std::int64_t takeStart = 0;        // steady nanoseconds
  bool reconnect = false;            // replace a lost device instead of ending
  std::uint64_t stallTimeoutMs = 1500;
  bool stallDetectionOff = false;
};

struct AudioInputRecorderStatus {
  bool running = false;
  bool failed = false;
  bool reconnecting = false;
  std::uint32_t reconnectAttempts = 0;
  std::int64_t framesDelivered = 0;  // by every device of the recording, dropped frames included
  std::int64_t framesWritten = 0;
  std::int64_t overflowCount = 0;
  std::int32_t writerValue = 0;
  crl::audio::AudioLevels channelPeaks;  // since the previous status
  SampleSnapshot waveform;
  std::u16string message;
};

// Records one audio input into one broadcast wave file for a take. The device's thread fills a
// ring; the recording thread drains it into the file, watches the device for a stop or a stall
// and, when asked to, replaces a lost device while the gap becomes silence, so that the file
// keeps the take's timing. The owner's thread starts, stops and reads the status.
class AudioInputRecorder {
 public:
  AudioInputRecorder();
  // Waits for the stop only so long: a device that never lets go is left to its thread.
  ~AudioInputRecorder();
  AudioInputRecorder(const AudioInputRecorder&) = delete;
  AudioInputRecorder& operator=(const AudioInputRecorder&) = delete;

  // True: the file exists with its header and the device has started. False: failed, with the
  // reason in the status.
  bool Start(const CaptureAudioRecorderOptions& options);
  // Begins the end of the recording and returns at once.
  void RequestStop();
  // Returns when the file is closed and the device released.
  void StopAndWait();
  // As StopAndWait, but waits only until `deadline` (steady nanoseconds). A recording still
  // open then is left to close by itself, reported failed while closing; false.
  bool StopAndWaitUntil(std::int64_t deadline);
  AudioInputRecorderStatus GetStatus();
  // Turns true after RequestStop exactly when the file is closed and the device released.
  bool IsStopped() const;
  void SetStartTime(std::int64_t steadyNanos);
  // Ticks from the start time to the first frame of the device; 0 while either is unknown.
  std::int64_t StartOffset() const;
  // Ticks of the frames in the file.
  std::int64_t RecordedDuration() const;

  struct Core;

 private:
  void JoinOrLeave(std::int64_t deadline);

  std::shared_ptr<Core> core_;
  std::thread recording_;  // handed to the release thread, which joins it
  std::thread release_;
};

}  // namespace rhv::media::capture
