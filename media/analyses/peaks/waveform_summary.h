#pragma once

#include <cstdint>
#include <string>

#include "audio/peaks/peak_pyramid.h"

namespace rhv::media {

// The minimum, maximum and RMS of a stretch of samples as a waveform column draws it.
struct PeakSummary {
  bool found = false;
  float minimum = 0.0f;
  float maximum = 0.0f;
  float rms = 0.0f;

  // Scales by a clip's gain and clamps to full scale; true when the scaled waveform clipped.
  // A summary that was not found stays as it is and reports no clipping.
  bool ApplyGain(float gain);
};

// Samples [first, end) (at least one) of one level, over one channel or, with channel -1, all:
// the extremes of the buckets touched and the RMS weighted by the samples each bucket covers.
PeakSummary SummarizePeakRange(const crl::audio::PeakPyramid& pyramid, std::uint64_t firstSample,
                               std::uint64_t endSample, std::size_t level, std::int32_t channel);

// The peak level of a time range as "-6.0 dBFS", "-inf dBFS" for silence, "-" when there is
// nothing to measure. Long ranges are read from a coarser level.
std::u16string FormatPeakLevel(const crl::audio::PeakPyramid& pyramid, std::int64_t start,
                               std::int64_t duration);

}  // namespace rhv::media
