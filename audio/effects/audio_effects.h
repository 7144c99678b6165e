#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "audio/dsp/spectral_denoiser.h"
#include "project/clips/clip.h"
#include "project/records/effect.h"

namespace rhv::engine {

// Where a block lies: the clip-relative frame of its first frame (may be negative), the timeline
// distance between its frames, and the rate.
struct EffectBlockTiming {
  int64_t firstFrame = 0;
  int64_t frameStep = 1;
  int32_t sampleRate = 0;
};

struct BiquadCoefficients {
  float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

struct CompressorSettings {
  float threshold = 1.0f;  // linear
  float ratio = 1.0f;
  float attack = 0.0f;  // smoothing coefficients per frame
  float release = 0.0f;
  float makeup = 1.0f;  // linear
};

// The memory one audio effect keeps between blocks.
struct EffectDspState {
  int32_t type = 0;
  int32_t sampleRate = 0;
  int32_t channels = 0;
  float s1[8] = {};
  float s2[8] = {};
  float envelope = 0.0f;
  std::unique_ptr<crl::dsp::SpectralDenoiser> denoiser;
  std::shared_ptr<const crl::dsp::DenoiseProfile> profile;
  uint64_t denoisedFrames = 0;
  std::vector<float> scratch;
};

// One map per clip source, keyed by effect id, so reordering the stack keeps each memory.
using AudioEffectStates = std::unordered_map<uint64_t, std::unique_ptr<EffectDspState>>;

// Runs the enabled Gain, High Pass, Low Pass, Compressor and Denoise effects of the clip's stack,
// in order, over one block in place. Denoise delays by 512 frames; every effect evaluates its
// keyframes at the source time of the samples it sees. Nothing is reported: an effect that
// cannot run leaves the samples as they are.
void ProcessAudioEffects(AudioEffectStates& states, const project::Clip& clip,
                         const EffectBlockTiming& timing, float* samples, int64_t frameCount,
                         int32_t channels);

// 512 frames per enabled, active Denoise; 0 outside 8000 to 192000 Hz or 1 to 64 channels.
int64_t AudioEffectLatency(const project::Clip& clip, int32_t sampleRate, int32_t channels);
bool IsDenoiseActive(const project::Effect& effect);
void ResetAudioEffectStates(AudioEffectStates& states);

// Bristow-Johnson cookbook low-pass or high-pass.
BiquadCoefficients DesignBiquad(bool highPass, double cutoff, double resonance, int32_t sampleRate);
CompressorSettings ComputeCompressorSettings(double threshold, double ratio, double attack,
                                             double release, double makeup, int32_t sampleRate);

}  // namespace rhv::engine
