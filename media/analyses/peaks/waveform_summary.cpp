#include "media/analyses/peaks/waveform_summary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/time/rational.h"

namespace rhv::media {

bool PeakSummary::ApplyGain(float gain) {
  if (!found) return false;
  minimum *= gain;
  maximum *= gain;
  rms *= gain;
  const bool clipped = std::fabs(minimum) > 1.0f || std::fabs(maximum) > 1.0f;
  minimum = std::clamp(minimum, -1.0f, 0.0f);
  maximum = std::clamp(maximum, 0.0f, 1.0f);
  rms = std::clamp(rms, 0.0f, 1.0f);
  return clipped;
}

PeakSummary SummarizePeakRange(const crl::audio::PeakPyramid& pyramid, std::uint64_t firstSample,
                               std::uint64_t endSample, std::size_t level, std::int32_t channel) {
  if (pyramid.Empty() || level >= pyramid.levels.size() || firstSample >= pyramid.frames)
    return {};
  if (channel >= 0 && static_cast<std::uint32_t>(channel) >= pyramid.channels) return {};
  const std::uint64_t end = std::min(std::max(endSample, firstSample + 1), pyramid.frames);
  const std::uint64_t bucketSize = pyramid.levels[level].blockSize;
  if (bucketSize == 0) return {};
  const std::uint32_t firstChannel = channel < 0 ? 0 : static_cast<std::uint32_t>(channel);
  const std::uint32_t endChannel = channel < 0 ? pyramid.channels : firstChannel + 1;
  float minimum = std::numeric_limits<float>::max();
  float maximum = std::numeric_limits<float>::lowest();
  double squares = 0.0;
  double weights = 0.0;
  for (std::uint64_t bucket = firstSample / bucketSize; bucket <= (end - 1) / bucketSize;
       ++bucket) {
    const std::uint64_t bucketStart = bucket * bucketSize;
    const std::uint64_t bucketEnd = std::min(bucketStart + bucketSize, pyramid.frames);
    const double weight = static_cast<double>(std::min(bucketEnd, end)) -
                          static_cast<double>(std::max(bucketStart, firstSample));
    for (std::uint32_t c = firstChannel; c < endChannel; ++c) {
      const crl::audio::Peak* peak = pyramid.PeakAt(level, bucket, c);
      if (peak == nullptr) continue;
      minimum = std::min(minimum, peak->min);
      maximum = std::max(maximum, peak->max);
      squares += static_cast<double>(peak->rms) * peak->rms * weight;
      weights += weight;
    }
  }
  if (!(weights > 0.0)) return {};
  return PeakSummary{true, minimum, maximum, static_cast<float>(std::sqrt(squares / weights))};
}

std::u16string FormatPeakLevel(const crl::audio::PeakPyramid& pyramid, std::int64_t start,
                               std::int64_t duration) {
  const std::u16string none = u"-";
  if (pyramid.Empty() || pyramid.sampleRate == 0 || duration <= 0) return none;
  const double rate = pyramid.sampleRate;
  const double ticks = static_cast<double>(crl::kTicksPerSecond);
  auto sampleAt = [&](double time) {
    const double sample = std::max(time / ticks * rate, 0.0);
    // Far beyond any stream: held at the largest count instead of overflowing.
    return sample >= 18446744073709549568.0 ? std::numeric_limits<std::uint64_t>::max()
                                            : static_cast<std::uint64_t>(sample);
  };
  const std::uint64_t first = sampleAt(static_cast<double>(start));
  const std::uint64_t end = sampleAt(static_cast<double>(start) + static_cast<double>(duration));
  if (first >= end) return none;
  std::size_t level = 0;
  if (pyramid.levels.size() >= 2) {
    while (level + 1 < pyramid.levels.size() && pyramid.levels[level].blockSize != 0 &&
           static_cast<double>(end - first) / pyramid.levels[level].blockSize > 4096.0) {
      ++level;
    }
  }
  const PeakSummary summary = SummarizePeakRange(pyramid, first, end, level, -1);
  if (!summary.found) return none;
  const float peak = std::max(std::fabs(summary.maximum), std::fabs(summary.minimum));
  if (peak <= 1e-7f) return u"-inf dBFS";
  char text[32];
  const std::to_chars_result written = std::to_chars(
      text, text + sizeof text, 20.0 * std::log10(static_cast<double>(peak)),
      std::chars_format::fixed, 1);
  std::u16string out(text, written.ptr);
  return out + u" dBFS";
}

}  // namespace rhv::media
