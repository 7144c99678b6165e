#pragma once

#include <cstdint>

#include "platform/time/rational.h"
#include "platform/time/tick_math.h"
#include "project/clips/clip.h"
#include "platform/time/saturating_ticks.h"

namespace rhv::project::track_detail {

using crl::ticks::Int128;
using crl::ticks::Saturate;
using crl::ticks::SaturatingAdd;
using crl::ticks::SaturatingSub;

// Frame rates with a negative part have no meaning for a sequence; a zero part means there is
// no frame grid.
inline bool IsAcceptedRate(crl::Rational rate) {
  return rate.num >= 0 && rate.den >= 0;
}

// The shortest a clip may be trimmed to: one tick for audio, one frame otherwise (0 without a
// frame grid). The frame comes from the exact 128-bit product, which den × ticks per second
// alone would overflow for large denominators, and saturates.
inline std::int64_t SmallestClipLength(const Clip& clip, crl::Rational rate) {
  if (clip.kind == ClipKind::Audio) return 1;
  if (!crl::IsUsableRate(rate)) return 0;
  return crl::FrameDuration(rate);
}

}  // namespace rhv::project::track_detail
