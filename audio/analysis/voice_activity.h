#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace crl::audio {

// For every 32 ms of a stream (512 samples at 16 kHz), how likely someone is speaking, as a byte.
struct VadTrack {
  uint32_t sampleRate = 16000;
  uint64_t sampleCount = 0;  // 16 kHz samples, without the padding of the last frame
  bool complete = false;
  std::vector<uint8_t> frames;
};

// A fixed formula, not a trained model: loudness, the share of energy near 350 Hz and 2800 Hz
// and the zero-crossing rate make a score, squashed into a probability and smoothed over time.
class VadTrackBuilder {
 public:
  void PushSamples(const float* samples, size_t frameCount, uint32_t channels, uint32_t sampleRate);
  // The track; the builder is then ready for another stream.
  VadTrack Finish(bool complete);

 private:
  void ScoreFrames();

  std::vector<float> buffer_;  // 16 kHz samples waiting for a whole frame
  std::vector<uint8_t> frames_;
  uint64_t count_ = 0;
  std::vector<float> input_;  // mono input waiting for the resampler
  uint32_t input_rate_ = 0;
  double position_ = 0.0;
  float smoothed_ = 0.0f;
};

// Scores 512 samples at 16 kHz and folds the result into the smoothed probability, returned.
float ScoreVoiceFrame(const float* samples, float& smoothed);

struct SilenceParams {
  float threshold = 0.5f;
  float releaseThreshold = 0.35f;
  double minimumSilenceSeconds = 0.5;
  double keepBeforeSeconds = 0.0;
  double keepAfterSeconds = 0.0;
  // A pause that starts less than this after the previous kept pause's silent run ended extends
  // that pause instead of standing alone.
  double mergeGapSeconds = 0.0;
};

struct SilenceRange {
  double start = 0.0;
  double end = 0.0;
};

struct SilenceAtResult {
  bool inside = false;
  double end = 0.0;
  double remaining = 0.0;
};

std::vector<SilenceRange> FindSilences(const VadTrack& track, const SilenceParams& params);
SilenceAtResult SilenceAt(const VadTrack& track, double seconds, const SilenceParams& params);

}  // namespace crl::audio
