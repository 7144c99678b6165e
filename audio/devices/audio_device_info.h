#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace crl::audio {

// One endpoint: a PulseAudio sink (output) or a source that is not a monitor (input).
struct AudioDeviceInfo {
  std::string id;          // the server's name for the endpoint
  std::u16string name;     // its description; the id when it has none
  bool isDefault = false;  // the server's default of its direction
  int32_t sampleRate = 0;  // 0 when unknown
  int32_t channels = 0;    // 0 when unknown
};

// Default first; then by name in UTF-16 code-unit order; equal names keep their order.
void SortAudioDevices(std::vector<AudioDeviceInfo>& devices);

}  // namespace crl::audio
