#pragma once

#include <array>
#include <cstdint>

namespace crl::audio {

enum class SpeakerPosition : uint8_t {
  None = 0,
  FrontLeft = 1,
  FrontRight = 2,
  FrontCenter = 3,
  LowFrequency = 4,
  BackLeft = 5,
  BackRight = 6,
  SideLeft = 7,
  SideRight = 8,
  BackCenter = 9,
};

struct SpeakerLayout {
  int32_t channels = 0;
  std::array<SpeakerPosition, 8> positions{};  // None past the layout's own channels
};

// The speaker layout of a channel count (1 to 8); any other count has no positions.
SpeakerLayout DefaultSpeakerLayout(int32_t channels);

// The WAVE_FORMAT_EXTENSIBLE mask bit of a position (0 for None).
uint32_t SpeakerMaskBit(SpeakerPosition position);

// The OR of the mask bits of the default layout; 0 outside 1 to 8 channels.
uint32_t DefaultChannelMask(int32_t channels);

}  // namespace crl::audio
