#include "audio/devices/speaker_layout.h"

namespace crl::audio {

SpeakerLayout DefaultSpeakerLayout(int32_t channels) {
  using P = SpeakerPosition;
  SpeakerLayout layout;
  layout.channels = channels;
  switch (channels) {
    case 1:
      layout.positions = {P::FrontCenter};
      break;
    case 2:
      layout.positions = {P::FrontLeft, P::FrontRight};
      break;
    case 3:
      layout.positions = {P::FrontLeft, P::FrontRight, P::LowFrequency};
      break;
    case 4:
      layout.positions = {P::FrontLeft, P::FrontRight, P::BackLeft, P::BackRight};
      break;
    case 5:
      layout.positions = {P::FrontLeft, P::FrontRight, P::FrontCenter, P::BackLeft, P::BackRight};
      break;
    case 6:
      layout.positions = {P::FrontLeft,    P::FrontRight, P::FrontCenter,
                          P::LowFrequency, P::BackLeft,   P::BackRight};
      break;
    case 7:
      layout.positions = {P::FrontLeft,  P::FrontRight, P::FrontCenter, P::LowFrequency,
                          P::BackCenter, P::SideLeft,   P::SideRight};
      break;
    case 8:
      layout.positions = {P::FrontLeft, P::FrontRight, P::FrontCenter, P::LowFrequency,
                          P::BackLeft,  P::BackRight,  P::SideLeft,    P::SideRight};
      break;
    default:
      break;
  }
  return layout;
}

uint32_t SpeakerMaskBit(SpeakerPosition position) {
  switch (position) {
    case SpeakerPosition::FrontLeft:
      return 0x1;
    case SpeakerPosition::FrontRight:
      return 0x2;
    case SpeakerPosition::FrontCenter:
      return 0x4;
    case SpeakerPosition::LowFrequency:
      return 0x8;
    case SpeakerPosition::BackLeft:
      return 0x10;
    case SpeakerPosition::BackRight:
      return 0x20;
    case SpeakerPosition::SideLeft:
      return 0x200;
    case SpeakerPosition::SideRight:
      return 0x400;
    case SpeakerPosition::BackCenter:
      return 0x100;
    case SpeakerPosition::None:
      return 0;
  }
  return 0;
}

uint32_t DefaultChannelMask(int32_t channels) {
  if (channels < 1 || channels > 8) return 0;
  const SpeakerLayout layout = DefaultSpeakerLayout(channels);
  uint32_t mask = 0;
  for (int32_t i = 0; i < channels; ++i) {
    const uint32_t bit = SpeakerMaskBit(layout.positions[i]);
    if (bit == 0) return 0;
    mask |= bit;
  }
  return mask;
}

}  // namespace crl::audio
