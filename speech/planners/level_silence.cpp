#include "speech/planners/level_silence.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace rhv::project::commands {
namespace {

float ByteDecibels(std::uint8_t level) {
  return -90.0f + 90.0f * static_cast<float>(level) / 255.0f;
}

// The frame's loudest channel level.
std::uint8_t PeakByte(const crl::audio::FeatureTrack& track, std::size_t frame) {
  std::uint8_t peak = 0;
  for (std::uint32_t c = 0; c < track.channels; ++c)
    peak = std::max(peak, track.rms[frame * track.channels + c]);
  return peak;
}

bool UsableTrack(const crl::audio::FeatureTrack& track) {
  const double perFrame = track.SecondsPerFrame();
  return track.IsValid() && track.channels >= 1 && !track.peak.empty() && perFrame > 0.0 &&
         std::isfinite(perFrame);
}

}  // namespace

float LevelToDecibels(float fraction) {
  return -90.0f + 90.0f * std::clamp(fraction, 0.0f, 1.0f);
}

bool ExceedsWithTolerance(float a, float b) {
  const float scale = std::max({1.0f, std::fabs(a), std::fabs(b)});
  return a - b > scale * std::ldexp(1.0f, -20);
}

std::vector<std::pair<double, double>> DetectSilenceRanges(const crl::audio::FeatureTrack& track,
                                                           const SilenceDetectionSettings& settings) {
  std::vector<std::pair<double, double>> ranges;
  if (!UsableTrack(track)) return ranges;
  const float gate = LevelToDecibels(track.loudRms) - std::max(settings.thresholdDb, 0.0f);
  const float hold = gate + std::max(settings.hysteresisDb, 0.0f);
  const float loud = gate + 20.0f;
  const std::size_t frames = track.peak.size();
  const auto isLoud = [&](std::size_t i) { return ExceedsWithTolerance(ByteDecibels(track.peak[i]), loud); };

  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::optional<std::size_t> open;
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint8_t peakByte = PeakByte(track, i);
    const bool digitalSilence = peakByte == 0;
    const float peak = ByteDecibels(peakByte);
    if (isLoud(i)) {
      if (open && *open < i) runs.emplace_back(*open, i);
      open.reset();
    } else if (!open) {
      if (digitalSilence || peak < gate) open = i;
    } else if (!digitalSilence && peak > hold) {
      if (*open < i) runs.emplace_back(*open, i);
      open.reset();
    }
  }
  if (open && *open < frames) runs.emplace_back(*open, frames);

  const double perFrame = track.SecondsPerFrame();
  const double duration = track.DurationSeconds();
  const double minimum = std::max(settings.minimumSilence, 0.0);
  const double leadIn = std::max(settings.leadIn, 0.0);
  const double leadOut = std::max(settings.leadOut, 0.0);
  const double minimumKeep = std::max(settings.minimumKeep, 0.0);
  std::optional<std::size_t> previousEnd;
  for (const auto& [first, end] : runs) {
    double start = static_cast<double>(first) * perFrame;
    double stop = std::min(static_cast<double>(end) * perFrame, duration);
    if (minimum > stop - start + 1e-12) continue;
    start += leadIn;
    stop -= leadOut;
    if (start >= stop) continue;
    bool merged = false;
    if (previousEnd && static_cast<double>(first - *previousEnd) * perFrame < minimumKeep) {
      bool loudBetween = false;
      for (std::size_t i = *previousEnd; i < first && !loudBetween; ++i)
        loudBetween = isLoud(i);
      if (!loudBetween) {
        ranges.back().second = stop;
        merged = true;
      }
    }
    if (!merged) ranges.emplace_back(start, stop);
    previousEnd = end;
  }
  return ranges;
}

double QuietestPointNear(const crl::audio::FeatureTrack& track, double seconds, double radius) {
  if (!UsableTrack(track) || !std::isfinite(seconds) || !std::isfinite(radius) || radius < 0.0) {
    return seconds;
  }
  const double perFrame = track.SecondsPerFrame();
  const double centre = seconds / perFrame;
  const double reach = radius / perFrame;
  const auto frames = static_cast<double>(track.peak.size());
  const double first = std::max(std::ceil(centre - reach), 0.0);
  const double last = std::min(std::floor(centre + reach), frames - 1.0);
  if (!(last >= first)) return seconds;
  const auto from = static_cast<std::size_t>(first);
  const auto to = static_cast<std::size_t>(last);
  std::size_t best = from;
  double bestScore = 0.0;
  for (std::size_t i = from; i <= to; ++i) {
    double sum = 0.0;
    int count = 0;
    for (std::size_t k = i == 0 ? 0 : i - 1; k <= i + 1 && k < track.peak.size(); ++k) {
      sum += static_cast<double>(PeakByte(track, k)) / 255.0;
      ++count;
    }
    const double score = sum / count;
    if (i == from || score < bestScore) {
      best = i;
      bestScore = score;
    }
  }
  return std::min(static_cast<double>(best) * perFrame, track.DurationSeconds());
}

}  // namespace rhv::project::commands
