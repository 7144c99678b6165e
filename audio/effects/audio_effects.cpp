#include "audio/effects/audio_effects.h"

#include <algorithm>
#include <cmath>

#include "catalog/effects/effect_types.h"
#include "platform/time/tick_math.h"

namespace rhv::engine {
namespace {

constexpr int32_t kGain = 42;
constexpr int32_t kHighPass = 43;
constexpr int32_t kLowPass = 44;
constexpr int32_t kCompressor = 45;
constexpr int32_t kDenoise = 71;
constexpr int64_t kDenoiseLatency = 512;
constexpr int64_t kTicksPerSecond = 254016000000;

int32_t TypeOf(const project::Effect& effect) {
  return static_cast<int32_t>(effect.type);
}

// A parameter's curve, or a constant 0 when the effect lacks it.
const project::Curve& Param(const project::Effect& effect, std::u16string_view name) {
  static const project::Curve kMissing(0.0);
  const project::EffectParam* param = effect.FindParam(name);
  return param != nullptr ? param->value : kMissing;
}

bool Keyed(const project::Curve& curve) {
  return !curve.keys.empty();
}

double ValueAt(const project::Curve& curve, int64_t tick) {
  return Keyed(curve) ? curve.ValueAt(tick) : curve.constant;
}

// The tick of block frame i.
struct Ticks {
  const EffectBlockTiming& timing;
  int64_t operator()(int64_t i) const {
    if (timing.sampleRate <= 0) return 0;
    return crl::MulDiv128(timing.firstFrame + i * timing.frameStep, kTicksPerSecond,
                          timing.sampleRate);
  }
};

void RunGain(const project::Effect& effect, const EffectBlockTiming& timing, float* samples,
             int64_t frames, int32_t channels) {
  const project::Curve& gain = Param(effect, u"Gain");
  const size_t width = static_cast<size_t>(channels);
  if (!Keyed(gain)) {
    const float factor = static_cast<float>(std::pow(10.0, gain.constant / 20.0));
    for (size_t i = 0; i < static_cast<size_t>(frames) * width; ++i)
      samples[i] *= factor;
    return;
  }
  const Ticks ticks{timing};
  for (int64_t i = 0; i < frames; ++i) {
    const float factor = static_cast<float>(std::pow(10.0, gain.ValueAt(ticks(i)) / 20.0));
    float* frame = samples + static_cast<size_t>(i) * width;
    for (size_t c = 0; c < width; ++c)
      frame[c] *= factor;
  }
}

void RunFilter(const project::Effect& effect, bool highPass, EffectDspState& state,
               const EffectBlockTiming& timing, float* samples, int64_t frames, int32_t channels) {
  const project::Curve& cutoff = Param(effect, u"Cutoff");
  const project::Curve& resonance = Param(effect, u"Resonance");
  const bool keyed = Keyed(cutoff) || Keyed(resonance);
  const Ticks ticks{timing};
  BiquadCoefficients q;
  if (!keyed) q = DesignBiquad(highPass, cutoff.constant, resonance.constant, timing.sampleRate);
  const int filtered = std::min(channels, 8);
  const size_t width = static_cast<size_t>(channels);
  for (int64_t i = 0; i < frames; ++i) {
    if (keyed) {
      const int64_t t = ticks(i);
      q = DesignBiquad(highPass, ValueAt(cutoff, t), ValueAt(resonance, t), timing.sampleRate);
    }
    float* frame = samples + static_cast<size_t>(i) * width;
    for (int c = 0; c < filtered; ++c) {
      const float x = frame[c];
      const float y = q.b0 * x + state.s1[c];
      const float s1 = q.b1 * x - q.a1 * y + state.s2[c];
      const float s2 = q.b2 * x - q.a2 * y;
      if (!std::isfinite(y) || !std::isfinite(s1) || !std::isfinite(s2)) {
        // A blown-up filter would stay silent or loud for ever: restart it from rest.
        state.s1[c] = 0.0f;
        state.s2[c] = 0.0f;
        frame[c] = 0.0f;
        continue;
      }
      state.s1[c] = s1;
      state.s2[c] = s2;
      frame[c] = y;
    }
  }
}

void RunCompressor(const project::Effect& effect, EffectDspState& state,
                   const EffectBlockTiming& timing, float* samples, int64_t frames,
                   int32_t channels) {
  const project::Curve* curves[5] = {&Param(effect, u"Threshold"), &Param(effect, u"Ratio"),
                                     &Param(effect, u"Attack"), &Param(effect, u"Release"),
                                     &Param(effect, u"Makeup")};
  bool keyed = false;
  for (const project::Curve* curve : curves)
    keyed = keyed || Keyed(*curve);
  const Ticks ticks{timing};
  const auto settings_at = [&](int64_t tick) {
    return ComputeCompressorSettings(ValueAt(*curves[0], tick), ValueAt(*curves[1], tick),
                                     ValueAt(*curves[2], tick), ValueAt(*curves[3], tick),
                                     ValueAt(*curves[4], tick), timing.sampleRate);
  };
  CompressorSettings s = settings_at(0);
  const int processed = std::min(channels, 8);
  const size_t width = static_cast<size_t>(channels);
  for (int64_t i = 0; i < frames; ++i) {
    if (keyed) s = settings_at(ticks(i));
    float* frame = samples + static_cast<size_t>(i) * width;
    float peak = 0.0f;
    for (int c = 0; c < processed; ++c)
      peak = std::max(peak, std::fabs(frame[c]));
    const float k = peak > state.envelope ? s.attack : s.release;
    state.envelope = (1.0f - k) * peak + k * state.envelope;
    float gain = s.makeup;
    if (s.threshold > 0.0f && state.envelope > s.threshold) {
      gain = std::pow(state.envelope / s.threshold, 1.0f / s.ratio) * s.threshold / state.envelope *
             s.makeup;
    }
    for (int c = 0; c < processed; ++c)
      frame[c] *= gain;
  }
}

crl::dsp::DenoiseSettings DenoiseSettingsAt(const project::Effect& effect, int64_t tick) {
  crl::dsp::DenoiseSettings settings;
  settings.fullBand = std::lround(ValueAt(Param(effect, u"Model"), tick)) != 1 ? 1 : 0;
  settings.strength =
      static_cast<float>(std::clamp(ValueAt(Param(effect, u"Strength"), tick) / 100.0, 0.0, 1.0));
  settings.voice = ValueAt(Param(effect, u"Material"), tick) < 0.5;
  return settings;
}

void RunDenoise(const project::Effect& effect, EffectDspState& state,
                const EffectBlockTiming& timing, float* samples, int64_t frames, int32_t channels) {
  const Ticks ticks{timing};
  if (state.denoiser == nullptr) {
    state.denoiser = std::make_unique<crl::dsp::SpectralDenoiser>();
    if (!state.denoiser->Configure(timing.sampleRate, channels,
                                   DenoiseSettingsAt(effect, ticks(0)))) {
      state.denoiser.reset();
      return;
    }
    if (effect.denoiseProfile != nullptr) state.denoiser->LoadProfile(*effect.denoiseProfile);
    state.denoisedFrames = 0;
  }
  const size_t width = static_cast<size_t>(channels);
  if (state.scratch.size() < static_cast<size_t>(frames) * width) {
    state.scratch.resize(static_cast<size_t>(frames) * width);
  }
  const bool keyed = Keyed(Param(effect, u"Model")) || Keyed(Param(effect, u"Strength")) ||
                     Keyed(Param(effect, u"Material"));
  constexpr int64_t kHop = crl::dsp::SpectralDenoiser::kHop;
  int64_t done = 0;
  while (done < frames) {
    int64_t chunk = frames - done;
    int64_t hop_start = done;
    if (keyed) {
      const int64_t into_hop = static_cast<int64_t>(state.denoisedFrames % kHop);
      chunk = std::min(chunk, kHop - into_hop);
      hop_start = done - into_hop;  // may lie in an earlier block
    }
    state.denoiser->SetSettings(DenoiseSettingsAt(effect, ticks(hop_start)));
    float* block = samples + static_cast<size_t>(done) * width;
    state.denoiser->Process(block, state.scratch.data(), chunk);
    std::copy_n(state.scratch.data(), static_cast<size_t>(chunk) * width, block);
    state.denoisedFrames += static_cast<uint64_t>(chunk);
    done += chunk;
  }
}

bool IsAudioType(int32_t type) {
  return project::IsAudioEffect(static_cast<project::EffectType>(type));
}

}  // namespace

bool IsDenoiseActive(const project::Effect& effect) {
  const project::Curve& strength = Param(effect, u"Strength");
  return Keyed(strength) || strength.constant > 0.0;
}

int64_t AudioEffectLatency(const project::Clip& clip, int32_t sampleRate, int32_t channels) {
  if (sampleRate < 8000 || sampleRate > 192000 || channels < 1 || channels > 64) return 0;
  int64_t latency = 0;
  for (const project::Effect& effect : clip.effects) {
    if (effect.enabled && TypeOf(effect) == kDenoise && IsDenoiseActive(effect)) {
      latency += kDenoiseLatency;
    }
  }
  return latency;
}

void ResetAudioEffectStates(AudioEffectStates& states) {
  states.clear();
}

BiquadCoefficients DesignBiquad(bool highPass, double cutoff, double resonance,
                                int32_t sampleRate) {
  if (!std::isfinite(cutoff)) cutoff = highPass ? 80.0 : 12000.0;
  if (!std::isfinite(resonance)) resonance = 0.7;
  const double rate = static_cast<double>(sampleRate);
  const double top = 0.49 * rate;
  cutoff = std::clamp(cutoff, std::min(20.0, top), top);
  resonance = std::clamp(resonance, 0.1, 10.0);
  const double w = 2.0 * M_PI * cutoff / rate;
  const double alpha = std::sin(w) / (2.0 * resonance);
  const double a0 = 1.0 + alpha;
  const double cos_w = std::cos(w);
  BiquadCoefficients q;
  if (highPass) {
    q.b0 = q.b2 = static_cast<float>((1.0 + cos_w) / 2.0 / a0);
    q.b1 = static_cast<float>(-(1.0 + cos_w) / a0);
  } else {
    q.b0 = q.b2 = static_cast<float>((1.0 - cos_w) / 2.0 / a0);
    q.b1 = static_cast<float>((1.0 - cos_w) / a0);
  }
  q.a1 = static_cast<float>(-2.0 * cos_w / a0);
  q.a2 = static_cast<float>((1.0 - alpha) / a0);
  return q;
}

CompressorSettings ComputeCompressorSettings(double threshold, double ratio, double attack,
                                             double release, double makeup, int32_t sampleRate) {
  const double rate = static_cast<double>(sampleRate);
  CompressorSettings s;
  s.threshold = static_cast<float>(std::pow(10.0, threshold / 20.0));
  s.ratio = static_cast<float>(std::max(ratio, 1.0));
  s.attack = static_cast<float>(std::exp(-1.0 / (std::max(attack, 0.1) / 1000.0 * rate)));
  s.release = static_cast<float>(std::exp(-1.0 / (std::max(release, 1.0) / 1000.0 * rate)));
  s.makeup = static_cast<float>(std::pow(10.0, makeup / 20.0));
  return s;
}

void ProcessAudioEffects(AudioEffectStates& states, const project::Clip& clip,
                         const EffectBlockTiming& timing, float* samples, int64_t frameCount,
                         int32_t channels) {
  if (samples == nullptr || frameCount <= 0 || timing.sampleRate < 1 || channels < 1) return;
  int64_t remaining = AudioEffectLatency(clip, timing.sampleRate, channels);
  size_t enabled = 0;
  for (const project::Effect& effect : clip.effects) {
    const int32_t type = TypeOf(effect);
    if (!IsAudioType(type)) continue;
    if (!effect.enabled) {
      states.erase(effect.id);
      continue;
    }
    ++enabled;
    std::unique_ptr<EffectDspState>& state = states[effect.id];
    if (state == nullptr || state->type != type || state->sampleRate != timing.sampleRate ||
        state->channels != channels || state->profile != effect.denoiseProfile) {
      state = std::make_unique<EffectDspState>();
      state->type = type;
      state->sampleRate = timing.sampleRate;
      state->channels = channels;
      state->profile = effect.denoiseProfile;
    }
    EffectBlockTiming shifted = timing;
    shifted.firstFrame = timing.firstFrame + remaining * timing.frameStep;
    switch (type) {
      case kGain:
        RunGain(effect, shifted, samples, frameCount, channels);
        break;
      case kHighPass:
      case kLowPass:
        RunFilter(effect, type == kHighPass, *state, shifted, samples, frameCount, channels);
        break;
      case kCompressor:
        RunCompressor(effect, *state, shifted, samples, frameCount, channels);
        break;
      case kDenoise:
        if (IsDenoiseActive(effect)) {
          RunDenoise(effect, *state, shifted, samples, frameCount, channels);
          remaining = std::max<int64_t>(remaining - kDenoiseLatency, 0);
        }
        break;
      default:
        break;
    }
  }
  if (states.size() > enabled) {
    for (auto it = states.begin(); it != states.end();) {
      const project::Effect* effect = clip.FindEffect(it->first);
      if (effect == nullptr || !effect->enabled || !IsAudioType(TypeOf(*effect))) {
        it = states.erase(it);
      } else {
        ++it;
      }
    }
  }
}

}  // namespace rhv::engine
