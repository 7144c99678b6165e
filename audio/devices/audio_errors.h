#pragma once

#include <string>
#include <string_view>

namespace crl::audio {

// A failed PulseAudio call (its PA_ERR_* code) as a sentence for the user: a vanished device, a
// missing device and a missing server have their own sentences, anything else names the
// operation and the server's own error text.
std::string DescribeAudioError(std::string_view operation, int paError);

inline constexpr const char* kOutputChangedMessage = "The system audio output changed.";
inline constexpr const char* kOutputFormatInvalid = "The audio output format is invalid.";
inline constexpr const char* kInputFormatInvalid = "The audio input format is invalid.";

}  // namespace crl::audio
