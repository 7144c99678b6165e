#include "audio/features/feature_sampling.h"

#include <algorithm>
#include <cmath>

#include "audio/analysis/spectrum.h"

namespace crl::audio {
namespace {


// The frames of the window with their weights, visited in order.
template <typename Visit>
void ForWindow(double h, double attack, double release, size_t frames, Visit visit) {
  const int64_t first = std::max<int64_t>(static_cast<int64_t>(std::floor(h - release)), 0);
  const int64_t last = std::min<int64_t>(static_cast<int64_t>(std::ceil(h + attack)),
                                         static_cast<int64_t>(frames) - 1);
  for (int64_t i = first; i <= last; ++i) {
    const double d = h - static_cast<double>(i);
    double weight;
    if (d >= 0.0) {
      if (release > 0.0) {
        weight = std::max(1.0 - d / release, 0.0);
      } else {
        if (d != 0.0) continue;
        weight = 1.0;
      }
    } else {
      if (!(attack > 0.0)) continue;
      weight = std::max(1.0 + d / attack, 0.0);
    }
    if (weight <= 0.0) continue;
    visit(static_cast<size_t>(i), static_cast<float>(weight));
  }
}

void ApplyBeat(const BeatGrid& grid, double time, FeatureSample& sample) {
  if (!(grid.bpm > 0.0) || !(grid.confidence >= 0.3) || grid.beats.size() < 2) return;
  const double period = 60.0 / grid.bpm;
  if (!(period > 0.0)) return;
  sample.beatValid = true;
  const auto next = std::upper_bound(grid.beats.begin(), grid.beats.end(), time);
  if (next == grid.beats.begin()) {
    sample.secondsUntilBeat = grid.beats.front() - time;
    sample.secondsSinceBeat = 0.0;
    sample.beatIndex = -1;
    const double fraction = sample.secondsUntilBeat / period;
    sample.beatPhase = fraction < 1.0 ? 1.0 - fraction : 0.0;
    return;
  }
  sample.beatIndex = static_cast<int64_t>(next - grid.beats.begin()) - 1;
  sample.secondsSinceBeat = time - grid.beats[static_cast<size_t>(sample.beatIndex)];
  sample.secondsUntilBeat =
      next != grid.beats.end() ? *next - time : std::max(period - sample.secondsSinceBeat, 0.0);
  const double span = sample.secondsSinceBeat + sample.secondsUntilBeat;
  sample.beatPhase = span > 0.0 ? std::min(sample.secondsSinceBeat / span, 1.0) : 0.0;
}

}  // namespace

FeatureSample SampleFeatures(const FeatureTrack& track, const FeatureSampleQuery& query) {
  FeatureSample sample;
  const size_t frames = track.peak.size();
  const double s = track.SecondsPerFrame();
  if (track.channels == 0 || frames == 0 || !std::isfinite(query.time) || !(s > 0.0)) {
    return sample;
  }
  sample.valid = true;
  sample.channels = track.channels;
  const size_t channels = std::min<size_t>(track.channels, 2);
  const double h = query.time / s;
  const double attack = query.attackSeconds / s;
  const double release = query.releaseSeconds / s;
  ForWindow(h, attack, release, frames, [&](size_t i, float weight) {
    for (size_t b = 0; b < kFeatureBands; ++b) {
      float sum = 0.0f;
      for (size_t c = 0; c < track.channels; ++c) {
        const float v = track.bands[(i * track.channels + c) * kFeatureBands + b] / 255.0f;
        sum += v;
        if (query.perChannelBands && c < 2) {
          sample.channelBands[c][b] = std::max(sample.channelBands[c][b], v * weight);
        }
      }
      sample.bands[b] =
          std::max(sample.bands[b], sum / static_cast<float>(track.channels) * weight);
    }
    for (size_t c = 0; c < channels; ++c) {
      sample.channelLevels[c] =
          std::max(sample.channelLevels[c], track.rms[i * track.channels + c] / 255.0f * weight);
    }
    sample.peak = std::max(sample.peak, track.peak[i] / 255.0f * weight);
    sample.onset = std::max(sample.onset, track.onset[i] / 65535.0f * weight);
  });
  for (size_t c = 0; c < channels; ++c)
    sample.level = std::max(sample.level, sample.channelLevels[c]);
  const BandLayout layout = DefaultFeatureBandLayout();
  const double low_edge = layout.Position(250.0);
  const double high_edge = layout.Position(4000.0);
  float sums[3] = {};
  int counts[3] = {};
  for (size_t b = 0; b < kFeatureBands; ++b) {
    const double middle = static_cast<double>(b) + 0.5;
    const int group = middle < low_edge ? 0 : (middle < high_edge ? 1 : 2);
    sums[group] += sample.bands[b];
    ++counts[group];
  }
  sample.low = counts[0] > 0 ? sums[0] / counts[0] : 0.0f;
  sample.mid = counts[1] > 0 ? sums[1] / counts[1] : 0.0f;
  sample.high = counts[2] > 0 ? sums[2] / counts[2] : 0.0f;
  ApplyBeat(query.beatGrid != nullptr ? *query.beatGrid : track.beatGrid, query.time, sample);
  return sample;
}

bool FeatureTrack::SampleBands(double seconds, std::span<float> out) const {
  const size_t frames = peak.size();
  if (channels == 0 || frames == 0 || out.size() != kFeatureBands || !std::isfinite(seconds)) return false;
  const double x = FrameAt(seconds);
  for (size_t b = 0; b < kFeatureBands; ++b) {
    double sum = 0.0;
    for (size_t c = 0; c < channels; ++c) {
      const auto band = [&](size_t f) {
        return static_cast<double>(bands[(f * channels + c) * kFeatureBands + b]);
      };
      double v;
      if (x <= 0.0) {
        v = band(0);
      } else if (x >= static_cast<double>(frames - 1)) {
        v = band(frames - 1);
      } else {
        const size_t f = static_cast<size_t>(std::floor(x));
        v = band(f) + (band(f + 1) - band(f)) * (x - static_cast<double>(f));
      }
      sum += v;
    }
    out[b] = static_cast<float>(sum / channels / 255.0);
  }
  return true;
}

bool FeatureTrack::SampleWaveform(double startSeconds, double stepSeconds,
                                  std::span<std::pair<float, float>> out) const {
  const size_t frames = peak.size();
  const double s = SecondsPerFrame();
  if (channels == 0 || frames == 0 || out.empty() || !(stepSeconds > 0.0) || !(s > 0.0) ||
      !std::isfinite(startSeconds) || !std::isfinite(stepSeconds)) {
    return false;
  }
  const double sub = s / 8.0;
  const int64_t last_sub = static_cast<int64_t>(8 * frames) - 1;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = startSeconds + static_cast<double>(i) * stepSeconds;
    // Clamped before conversion: a far-away time must not overflow the sub-block index.
    const double bound = static_cast<double>(last_sub) + 2.0;
    const int64_t e = static_cast<int64_t>(std::clamp(std::floor(t / sub), -2.0, bound));
    const int64_t f =
        static_cast<int64_t>(std::clamp(std::ceil((t + stepSeconds) / sub), -2.0, bound));
    const int64_t from = std::max<int64_t>(e, 0);
    const int64_t to = std::min(std::max(f - 1, e), last_sub);
    if (from > to) {
      out[i] = {0.0f, 0.0f};
      continue;
    }
    float low = 1.0f;
    float high = -1.0f;
    for (int64_t k = from; k <= to; ++k) {
      low = std::min(low, waveform[static_cast<size_t>(2 * k)] / 127.0f);
      high = std::max(high, waveform[static_cast<size_t>(2 * k + 1)] / 127.0f);
    }
    out[i] = {low, high};
  }
  return true;
}

}  // namespace crl::audio
