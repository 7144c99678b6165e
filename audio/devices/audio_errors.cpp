#include "audio/devices/audio_errors.h"

#include <pulse/def.h>
#include <pulse/error.h>

#include <cstdio>

namespace crl::audio {

std::string DescribeAudioError(std::string_view operation, int paError) {
  switch (paError) {
    case PA_ERR_KILLED:
      return "The selected audio device was disconnected or disabled.";
    case PA_ERR_NOENTITY:
      return "PulseAudio could not open the selected audio device.";
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_INVALIDSERVER:
      return "The PulseAudio sound server is not running.";
    default:
      break;
  }
  const char* server_text = pa_strerror(paError);
  if (server_text == nullptr) server_text = "unknown error";
  char text[128];
  const int length = static_cast<int>(operation.size());
  std::snprintf(text, sizeof text, "%.*s failed (PulseAudio error %d: %s).", length,
                operation.data(), paError, server_text);
  return text;
}

}  // namespace crl::audio
