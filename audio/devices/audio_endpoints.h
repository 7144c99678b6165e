#pragma once

#include <atomic>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "audio/devices/audio_device_info.h"

struct pa_mainloop;

namespace crl::audio {

// The active output (sinks) or input (sources without the monitors) endpoints, default first.
// Never fails as a whole: on trouble it returns what it could gather and, when `error` is given,
// a sentence. A stop request gives an empty list and no sentence.
std::vector<AudioDeviceInfo> EnumerateAudioDevices(bool capture, std::stop_token stop,
                                                   std::string* error);
std::vector<AudioDeviceInfo> EnumerateAudioDevices(bool capture);

inline constexpr const char* kDiscoveryInitFailed =
    "PulseAudio could not initialize audio device discovery. Restart the application, then try "
    "again.";
inline constexpr const char* kDiscoveryFailed =
    "PulseAudio could not enumerate audio devices. Restart the PulseAudio service, then try "
    "again.";

// Shared between an output stream that follows the default output and the watch of the
// server's default: the watch raises `changed` and wakes the stream's loop if one is published.
struct DefaultEndpointChangeState {
  std::mutex mutex;
  pa_mainloop* wake = nullptr;  // not owned; null while no stream loop waits
  std::atomic<bool> changed{false};

  // The watch's side: raise the flag, then wake the waiting loop.
  void Raise();
  // The stream's side: publish its loop, and wake it at once when a change came first.
  void Publish(pa_mainloop* loop);
  void Withdraw();
};

}  // namespace crl::audio
