#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/capture/recorders/audio_input_recorder.h"

// What recorders and monitors share about the device of an input.
namespace rhv::media::capture {

// The factory's device, or the PulseAudio device without one.
std::unique_ptr<crl::audio::AudioDevice> MakeInputDevice(const AudioDeviceFactory& factory);

// Starts the device capturing into the ring, from an output's monitor for a loopback.
bool StartInputDevice(crl::audio::AudioDevice& device, bool loopback, std::int32_t sampleRate,
                      std::int32_t channels, crl::audio::AudioRingBuffer* ring);

// Why a device did not start: its own words, else what a loopback or an input lacks.
std::u16string StartFailureText(const crl::audio::AudioDevice& device, bool loopback,
                                const char16_t* inputFallback);

}  // namespace rhv::media::capture
