#include <algorithm>
#include <cmath>

#include "project/clips/clip.h"
#include "platform/time/saturating_ticks.h"

namespace rhv::project {

using crl::ticks::Int128;
using crl::ticks::Saturate;
using crl::ticks::SaturatingAdd;

void Clip::ClampFades() {
  const std::int64_t length = std::max<std::int64_t>(timelineDuration, 0);
  const std::int64_t longestIn = SaturatingAdd(fadeInOffset, length);
  const std::int64_t longestOut = SaturatingAdd(fadeOutBeyond, length);
  if (fadeIn > longestIn) {
    fadeIn = longestIn;
  } else if (fadeIn < 0) {
    fadeIn = 0;
  }
  if (fadeOut > longestOut) {
    fadeOut = longestOut;
  } else if (fadeOut < 0) {
    fadeOut = 0;
  }
  // The visible parts of the ramps; offsets from a file may be far apart, hence 128 bits.
  const Int128 visibleIn = std::max<Int128>(Int128{fadeIn} - fadeInOffset, 0);
  const Int128 visibleOut = std::max<Int128>(Int128{fadeOut} - fadeOutBeyond, 0);
  if (visibleIn <= length - visibleOut) return;
  // The clip is shared between the ramps in proportion to their visible lengths. The share
  // never exceeds the clip, also where the double product rounds up past it.
  const double ratio = static_cast<double>(visibleIn) /
                       (static_cast<double>(visibleOut) + static_cast<double>(visibleIn));
  const double product = ratio * static_cast<double>(length);
  const std::int64_t share =
      product >= static_cast<double>(length) ? length : static_cast<std::int64_t>(product);
  fadeOut = Saturate(Int128{fadeOutBeyond} + length - share);
  fadeIn = SaturatingAdd(fadeInOffset, share);
}

void Clip::InheritFades(const Clip& uncut, std::int64_t pieceStart, std::int64_t pieceEnd) {
  fadeIn = uncut.fadeIn;
  fadeInOffset = SaturatingAdd(pieceStart, uncut.fadeInOffset);
  if (uncut.fadeIn <= 0 || fadeInOffset >= uncut.fadeIn) {
    // The piece starts after the ramp.
    fadeIn = 0;
    fadeInOffset = 0;
  }
  // Where the uncut clip's fade-out ramp ends, counted from its start.
  const Int128 rampEnd = Int128{uncut.fadeOutBeyond} + uncut.timelineDuration;
  fadeOut = uncut.fadeOut;
  fadeOutBeyond = Saturate(rampEnd - std::max(pieceStart, pieceEnd));
  if (uncut.fadeOut <= 0 || rampEnd - pieceStart <= 0 || fadeOutBeyond >= uncut.fadeOut) {
    // The piece ends before the ramp starts.
    fadeOut = 0;
    fadeOutBeyond = 0;
  }
}

namespace {

// Fade-in times fade-out gain at a clip-local tick for the given ramp lengths.
double ClipFadesFactor(const Clip& clip, std::int64_t clipTick, std::int64_t fadeIn,
                       std::int64_t fadeOut) {
  const std::int64_t at = std::max<std::int64_t>(std::min(clipTick, clip.timelineDuration), 0);
  double gain = 1.0;
  const Int128 rampIn = Int128{at} + clip.fadeInOffset;
  if (fadeIn > 0 && rampIn < fadeIn) {
    // A negative offset from a file would give a negative gain: held at silence instead.
    gain = std::max(static_cast<double>(rampIn), 0.0) / static_cast<double>(fadeIn);
  }
  if (fadeOut > 0) {
    const Int128 rampOut = Int128{clip.fadeOutBeyond} - at + clip.timelineDuration;
    if (rampOut < fadeOut) {
      return static_cast<double>(std::max<Int128>(rampOut, 0)) / static_cast<double>(fadeOut) *
             gain;
    }
  }
  return gain;
}

}  // namespace

double Clip::FadeGainAt(std::int64_t clipTick) const {
  return ClipFadesFactor(*this, clipTick, fadeIn, fadeOut);
}

float Clip::DisplayGainAt(const Clip& clip, std::int64_t clipTick, const Curve& volume,
                          std::int64_t fadeIn, std::int64_t fadeOut) {
  // The curve is read at the time asked, the fades at the nearest end of the clip.
  const double decibels = volume.ValueAt(clipTick);
  return static_cast<float>(std::pow(10.0, decibels / 20.0) *
                            ClipFadesFactor(clip, clipTick, fadeIn, fadeOut));
}

}  // namespace rhv::project
