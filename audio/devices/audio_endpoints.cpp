#include "audio/devices/audio_endpoints.h"

#include <pulse/def.h>
#include <pulse/mainloop.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "audio/devices/pulse_connection.h"
#include "platform/text/text_conversion.h"

namespace crl::audio {

void SortAudioDevices(std::vector<AudioDeviceInfo>& devices) {
  std::stable_sort(devices.begin(), devices.end(),
                   [](const AudioDeviceInfo& a, const AudioDeviceInfo& b) {
                     if (a.isDefault != b.isDefault) return a.isDefault;
                     return a.name < b.name;
                   });
}

std::vector<AudioDeviceInfo> EnumerateAudioDevices(bool capture, std::stop_token stop,
                                                   std::string* error) {
  if (error != nullptr) error->clear();
  std::vector<AudioDeviceInfo> devices;
  if (stop.stop_requested()) return devices;
  const pulse::Connection::StopRequested stopped = [&stop] { return stop.stop_requested(); };

  int code = 0;
  std::unique_ptr<pulse::Connection> connection =
      pulse::Connection::Open(std::chrono::seconds(5), stopped, code);
  if (connection == nullptr) {
    if (stop.stop_requested()) return devices;
    if (error != nullptr)
      *error = code == PA_ERR_INTERNAL ? kDiscoveryInitFailed : kDiscoveryFailed;
    return devices;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  const std::optional<pulse::ServerDefaults> defaults =
      connection->Defaults(deadline, stopped, code);
  const std::string default_id =
      defaults ? (capture ? defaults->source : defaults->sink) : std::string();
  std::optional<std::vector<pulse::EndpointFacts>> endpoints =
      capture ? connection->Sources(deadline, stopped, code)
              : connection->Sinks(deadline, stopped, code);
  if (stop.stop_requested()) return {};
  if (!endpoints) {
    if (error != nullptr) *error = kDiscoveryFailed;
    return devices;
  }
  for (const pulse::EndpointFacts& facts : *endpoints) {
    if (facts.name.empty() || facts.isMonitor) continue;
    AudioDeviceInfo info;
    info.id = facts.name;
    info.name =
        crl::platform::WidenText(facts.description.empty() ? facts.name : facts.description);
    info.sampleRate = facts.sampleRate;
    info.channels = facts.channels;
    info.isDefault = !default_id.empty() && default_id == info.id;
    devices.push_back(std::move(info));
  }
  SortAudioDevices(devices);
  return devices;
}

std::vector<AudioDeviceInfo> EnumerateAudioDevices(bool capture) {
  return EnumerateAudioDevices(capture, std::stop_token(), nullptr);
}

void DefaultEndpointChangeState::Raise() {
  changed.store(true, std::memory_order_release);
  std::lock_guard lock(mutex);
  if (wake != nullptr) pa_mainloop_wakeup(wake);
}

void DefaultEndpointChangeState::Publish(pa_mainloop* loop) {
  std::lock_guard lock(mutex);
  wake = loop;
  if (changed.load(std::memory_order_acquire) && wake != nullptr) pa_mainloop_wakeup(wake);
}

void DefaultEndpointChangeState::Withdraw() {
  std::lock_guard lock(mutex);
  wake = nullptr;
}

}  // namespace crl::audio
