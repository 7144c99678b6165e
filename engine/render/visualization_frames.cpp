#include "engine/render/visualization_frames.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "audio/analysis/spectrum.h"
#include "audio/features/feature_sampling.h"
#include "catalog/gradients/gradient_model.h"

namespace rhv::engine {
namespace {

constexpr double kVisualTwoPi = 2.0 * std::numbers::pi;
constexpr std::int32_t kTerrainStyle = 5;
constexpr std::int32_t kDotsStyle = 6;
constexpr std::int32_t kScrollStyle = 2;

float Clamp01(double v) {
  if (!(v > 0.0)) return 0.0f;
  return v > 1.0 ? 1.0f : static_cast<float>(v);
}

bool KeepsHistory(std::int32_t style) { return style == kTerrainStyle || style == kDotsStyle; }

// Terrain's and Dots' past spectra: `row(j, t, destination)` fills row j, taken 1.6 s ÷ depth
// further back each.
template <typename Row>
void FillHistory(rhv::gfx::VisualizationFrame& f, std::size_t bands, Row row) {
  if (!KeepsHistory(f.style)) return;
  const int rows = std::max(f.depth, 1);
  f.history.assign(static_cast<std::size_t>(rows) * bands, 0.0f);
  for (int j = 0; j < rows; ++j) {
    row(1.6 / std::max(1, f.depth) * j,
        std::span<float>(f.history).subspan(static_cast<std::size_t>(j) * bands, bands));
  }
}

// The band count of the frame: "Bands" within 1 .. 512.
std::size_t VisualBandCount(const rhv::project::VisualizationSettings& s) {
  return static_cast<std::size_t>(std::clamp(s.bands, 1, 512));
}

void SmoothVisualBands(std::span<float> values, double amount) {
  std::vector<float> scratch(values.size());
  crl::audio::SmoothBands(values, static_cast<float>(amount), scratch);
}

// Levels of a made-up spectrum: averages over stretches of the band positions.
void SyntheticLevels(rhv::gfx::VisualizationFrame& f) {
  const std::vector<float>& b = f.bandLevels;
  auto average = [&b](double from, double to) {
    double sum = 0.0;
    int n = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
      const double l = b.size() > 1 ? static_cast<double>(i) / static_cast<double>(b.size() - 1) : 0.0;
      if (l < from || l > to) continue;
      sum += b[i];
      ++n;
    }
    return n == 0 ? 0.0 : sum / n;
  };
  f.levels[2] = Clamp01(average(0.0, 0.18) * 1.15);
  f.levels[3] = Clamp01(average(0.18, 0.55));
  f.levels[4] = Clamp01(average(0.55, 1.0) * 1.2);
  f.levels[0] = Clamp01(average(0.0, 1.0) * 1.25);
  f.levels[1] = Clamp01(f.levels[0] * 1.4);
}

// Scroll's waveform: one column per pixel up to 4096, the playhead at its share of them. Returns
// the time step between columns, 0 when the style draws no waveform.
double PrepareWaveform(rhv::gfx::VisualizationFrame& f, std::int32_t renderWidth) {
  const std::int32_t columns = std::min(renderWidth, 4096);
  if (f.style != kScrollStyle || columns < 1) return 0.0;
  f.playheadColumn = static_cast<std::int32_t>(std::lround((columns - 1) * f.playhead));
  f.waveform.resize(static_cast<std::size_t>(columns));
  return std::max(f.window, 0.05) / columns;
}

void Synthesize(rhv::gfx::VisualizationFrame& f, const VisualizationInputs& in) {
  f.flags = 1;
  const double speed = f.speed;
  const double T = in.clipSeconds * speed;
  const std::size_t n = VisualBandCount(f);
  f.bandLevels.assign(n, 0.0f);
  SynthesizeVisualizationBands(f, T, 0.0, f.bandLevels);
  if (f.UsesStereoChannels()) {
    f.leftLevels.assign(n, 0.0f);
    f.rightLevels.assign(n, 0.0f);
    SynthesizeVisualizationBands(f, T, -0.12, f.leftLevels);
    SynthesizeVisualizationBands(f, T, 0.12, f.rightLevels);
  }
  if (f.peakHold) {
    f.peakHoldLevels.assign(n, 0.0f);
    std::vector<float> past(n);
    for (int j = 0; j <= 8; ++j) {
      SynthesizeVisualizationBands(f, T - j * 0.125 * std::max(f.peakFall, 0.05) * speed, 0.0,
                                   past);
      for (std::size_t i = 0; i < n; ++i) {
        f.peakHoldLevels[i] = std::max(f.peakHoldLevels[i], past[i]);
      }
    }
  }
  SyntheticLevels(f);
  FillHistory(f, n, [&](double back, std::span<float> row) {
    SynthesizeVisualizationBands(f, T - back * speed, 0.0, row);
  });
  if (const double step = PrepareWaveform(f, in.renderWidth); step > 0.0) {
    for (std::int32_t j = 0; j < static_cast<std::int32_t>(f.waveform.size()); ++j) {
      const double X = kVisualTwoPi * (step * (j - f.playheadColumn) + in.clipSeconds * speed);
      const double a = std::sin(1.4 * std::sin(0.071 * X) + 0.23 * X);
      const double m = std::clamp((0.45 * std::sin(3.1 * X) + 0.55) *
                                      (0.15 * (0.5 * a + 0.5) + 0.09) * f.sensitivity,
                                  -1.0, 1.0);
      f.waveform[static_cast<std::size_t>(j)] = {static_cast<float>(-m), static_cast<float>(m)};
    }
  }
}

// The 64 feature bands of a sample resampled into the frame's layout, smoothed and scaled.
void FeatureBandsToFrame(const float* raw, const rhv::project::VisualizationSettings& s, double g,
                         std::span<float> out) {
  const crl::audio::BandLayout source = crl::audio::DefaultFeatureBandLayout();
  const crl::audio::BandLayout target{static_cast<std::uint32_t>(out.size()),
                                      static_cast<float>(s.lowFrequency),
                                      static_cast<float>(s.highFrequency)};
  crl::audio::ResampleBands(std::span<const float>(raw, crl::audio::kFeatureBands), source,
                            target, out);
  SmoothVisualBands(out, s.smoothing);
  for (float& v : out) v = Clamp01(v * g);
}

constexpr double kFeatureFrameSeconds = 0.042666666666666665;

// Bands, levels, beats, history and waveform from the clip's analysed audio.
void FromAudio(rhv::gfx::VisualizationFrame& f, const crl::audio::FeatureTrack& track,
               const VisualizationInputs& in) {
  const double t = in.audioSeconds + f.offset;
  double reference = 1.0;
  if (track.loudRms > 0.05f) {
    reference = track.loudRms;
  } else if (track.maximumRms > 0.05f) {
    reference = track.maximumRms;
  }
  const double g = f.sensitivity / reference;
  const bool split = f.UsesStereoChannels();
  const crl::audio::BeatGrid* grid = in.beatGrid != nullptr ? in.beatGrid : &track.beatGrid;
  auto sample = [&](double at, float attack, float release, bool channels) {
    crl::audio::FeatureSampleQuery query;
    query.time = at;
    query.attackSeconds = attack;
    query.releaseSeconds = release;
    query.perChannelBands = channels;
    query.beatGrid = grid;
    return crl::audio::SampleFeatures(track, query);
  };
  const auto attack = static_cast<float>(f.attack);
  const auto release = static_cast<float>(f.release);
  crl::audio::FeatureSample current = sample(t, attack, release, split);
  const double tau = f.timeSmoothing;
  if (tau > 0.0005) {
    const int n = std::clamp(static_cast<int>(std::ceil(3.0 * tau / kFeatureFrameSeconds)), 1, 12);
    double weights = 0.0;
    std::array<double, 64> bands{};
    std::array<std::array<double, 64>, 2> channels{};
    for (int k = 0; k < n; ++k) {
      const crl::audio::FeatureSample s =
          k == 0 ? current : sample(t - k * kFeatureFrameSeconds, attack, release, split);
      const double w = std::exp(-k * kFeatureFrameSeconds / tau);
      weights += w;
      for (int b = 0; b < 64; ++b) {
        bands[b] += s.bands[b] * w;
        channels[0][b] += s.channelBands[0][b] * w;
        channels[1][b] += s.channelBands[1][b] * w;
      }
    }
    const double divisor = weights > 0.0 ? weights : 1.0;
    for (int b = 0; b < 64; ++b) {
      current.bands[b] = static_cast<float>(bands[b] / divisor);
      current.channelBands[0][b] = static_cast<float>(channels[0][b] / divisor);
      current.channelBands[1][b] = static_cast<float>(channels[1][b] / divisor);
    }
  }
  if (f.frequencyBlend > 0.0) {
    const crl::audio::FeatureSample before = sample(t - 0.08, attack, release, split);
    const auto blend = static_cast<float>(f.frequencyBlend);
    for (int b = 0; b < 64; ++b) {
      current.bands[b] += (before.bands[b] - current.bands[b]) * blend;
      for (int c = 0; c < 2; ++c) {
        current.channelBands[c][b] += (before.channelBands[c][b] - current.channelBands[c][b]) * blend;
      }
    }
  }
  const std::size_t n = VisualBandCount(f);
  f.bandLevels.assign(n, 0.0f);
  FeatureBandsToFrame(current.bands, f, g, f.bandLevels);
  if (split && track.channels > 1) {
    f.leftLevels.assign(n, 0.0f);
    f.rightLevels.assign(n, 0.0f);
    FeatureBandsToFrame(current.channelBands[0], f, g, f.leftLevels);
    FeatureBandsToFrame(current.channelBands[1], f, g, f.rightLevels);
  }
  if (f.peakHold) {
    const crl::audio::FeatureSample peak = sample(t, 0.0f, static_cast<float>(f.peakFall), false);
    f.peakHoldLevels.assign(n, 0.0f);
    FeatureBandsToFrame(peak.bands, f, g, f.peakHoldLevels);
  }
  f.levels[0] = Clamp01(std::max(current.channelLevels[0], current.channelLevels[1]) * g);
  f.levels[1] = Clamp01(current.level * g);
  f.levels[2] = Clamp01(current.low * g);
  f.levels[3] = Clamp01(current.mid * g);
  f.levels[4] = Clamp01(current.high * g);
  f.levels[5] = Clamp01(current.onset);
  f.beatActive = current.beatValid && current.beatIndex >= 0;
  f.beatPhase = current.beatPhase;
  f.timeSinceBeat = current.secondsSinceBeat;
  f.timeToNextBeat = current.secondsUntilBeat;
  f.beatIndex = current.beatIndex;
  if (grid->bpm > 0.0) f.beatPeriod = 60.0 / grid->bpm;
  const double period = f.beatPeriod;
  const std::int64_t q =
      period > 0.0
          ? std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(f.beatCooldown / period)))
          : 1;
  if (f.beatIndex >= 0) f.beatIndex -= f.beatIndex % q;
  const auto beats = static_cast<std::int64_t>(grid->beats.size());
  if (f.beatActive && f.beatIndex < beats) {
    const double d = t - grid->beats[static_cast<std::size_t>(f.beatIndex)];
    f.timeSinceBeat = d;
    if (period > 0.0) {
      f.beatPhase = d / period;
      f.timeToNextBeat = std::max(0.0, period * static_cast<double>(q) - d);
    }
    for (std::int64_t j = 0; j < 4 && f.beatIndex - q * j >= 0; ++j) {
      const std::int64_t index = f.beatIndex - q * j;
      const double age = t - grid->beats[static_cast<std::size_t>(index)];
      if (age < 0.0) continue;
      f.recentBeatAges.push_back(static_cast<float>(age));
      f.recentBeatIndices.push_back(index);
    }
  }
  FillHistory(f, n, [&](double back, std::span<float> row) {
    const crl::audio::FeatureSample past = sample(t - back, 0.0f, 0.0f, false);
    if (past.valid) FeatureBandsToFrame(past.bands, f, g, row);
  });
  if (const double step = PrepareWaveform(f, in.renderWidth); step > 0.0) {
    track.SampleWaveform(t - f.playheadColumn * step, step, f.waveform);
    for (auto& [low, high] : f.waveform) {
      low = static_cast<float>(std::clamp(low * f.sensitivity, -1.0, 1.0));
      high = static_cast<float>(std::clamp(high * f.sensitivity, -1.0, 1.0));
    }
  }
}

}  // namespace

void SynthesizeVisualizationBands(const rhv::project::VisualizationSettings& settings, double T,
                                  double o, std::span<float> out) {
  const std::size_t n = out.size();
  if (n == 0) return;
  const double c = 0.37 * T;
  const double d = 0.13 * T;
  const double e = 0.19 * T;
  const double phi = 1.3 * std::sin(0.07 * kVisualTwoPi * T);
  const double gamma = 0.6 + 0.4 * std::sin(0.11 * kVisualTwoPi * T + 1.1);
  const double h = settings.sensitivity;
  for (std::size_t i = 0; i < n; ++i) {
    const double l = (n == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(n - 1)) + o;
    const double shape =
        (0.5 * std::sin(kVisualTwoPi * (1.35 * l - e) + phi) + 0.5) * 0.42 + 0.24 +
        (0.5 * std::sin(kVisualTwoPi * (4.7 * l + d)) + 0.5) * 0.2 +
        (0.5 * std::sin(kVisualTwoPi * (9 * l - c)) + 0.5) * 0.14;
    out[i] = Clamp01(shape * ((0.82 * std::exp(-2.1 * l) + 0.18) * 0.46) * gamma * h);
  }
  SmoothVisualBands(out, settings.smoothing);
}

void BuildVisualizationFrame(rhv::gfx::VisualizationFrame& frame,
                             const crl::audio::FeatureTrack* track,
                             const rhv::project::VisualizationSettings& settings,
                             const VisualizationInputs& inputs,
                             const VisualizationPalette& palette) {
  frame = rhv::gfx::VisualizationFrame{};
  static_cast<rhv::project::VisualizationSettings&>(frame) = settings;
  frame.palette = palette;
  frame.time = inputs.clipSeconds;
  if (track != nullptr && track->channels > 0 && !track->peak.empty()) {
    FromAudio(frame, *track, inputs);
  } else {
    Synthesize(frame, inputs);
  }
}

VisualizationPalette BakeVisualizationPalette(const rhv::project::Gradient& gradient,
                                              std::int64_t tick) {
  VisualizationPalette palette{};
  const crl::color::GradientRamp ramp = rhv::project::SampleGradient(gradient, tick);
  if (ramp.colorStops.empty() && ramp.opacityStops.empty()) {
    rhv::gfx::DefaultVisualizationPalette(palette);
    return palette;
  }
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const double position = static_cast<double>(i) / 255.0;
    palette[i] = ramp.ColorAtF(ramp.ApplyExtend(position));
  }
  return palette;
}

}  // namespace rhv::engine
