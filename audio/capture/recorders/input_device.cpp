#include "audio/capture/recorders/input_device.h"

#include "audio/devices/pulse_audio_device.h"
#include "platform/text/text_conversion.h"

namespace rhv::media::capture {

std::unique_ptr<crl::audio::AudioDevice> MakeInputDevice(const AudioDeviceFactory& factory) {
  return factory ? factory() : crl::audio::CreatePulseAudioDevice();
}

bool StartInputDevice(crl::audio::AudioDevice& device, bool loopback, std::int32_t sampleRate,
                      std::int32_t channels, crl::audio::AudioRingBuffer* ring) {
  return loopback ? device.StartLoopback(sampleRate, channels, ring)
                  : device.StartInput(sampleRate, channels, ring);
}

std::u16string StartFailureText(const crl::audio::AudioDevice& device, bool loopback,
                                const char16_t* inputFallback) {
  const std::string& error = device.StartError();
  if (!error.empty()) return crl::platform::WidenText(error);
  return loopback ? u"This system cannot record its own audio." : inputFallback;
}

}  // namespace rhv::media::capture
