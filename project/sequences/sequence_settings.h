#pragma once

#include <cstdint>
#include <string>

#include "platform/time/rational.h"

namespace rhv::project {

// How layers are blended. Any value other than Gamma counts as linear.
enum class BlendSpace : std::uint8_t {
  Linear = 0,
  Gamma = 1,
};

// A sequence's name, frame and audio format; also what the sequence creation and settings
// commands take.
struct SequenceSettings {
  std::u16string name;
  crl::Rational frameRate{25, 1};  // frames per second
  std::int32_t width = 1920;
  std::int32_t height = 1080;
  crl::Rational pixelAspect{1, 1};
  std::int32_t sampleRate = 48000;
  std::int32_t channelCount = 2;
  BlendSpace blendSpace = BlendSpace::Linear;
  // Resolution divisors of the preview while playing and while paused; 0 or less: not set.
  std::int32_t previewDivisor = 0;
  std::int32_t pausedDivisor = 0;

  friend bool operator==(const SequenceSettings&, const SequenceSettings&) = default;
};

// Whether a sequence can run at the rate: both parts at least 1, and frames at least one tick
// long. Files and callers can hand in any pair of numbers; a zero part, a negative part or
// frames that round to no tick give no frame grid for clip lengths and the playhead.
bool IsAcceptedFrameRate(crl::Rational rate);

}  // namespace rhv::project
