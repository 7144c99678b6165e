#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "audio/analysis/spectrum.h"

namespace crl::audio {

struct BeatDetectParams {
  double minimumBpm = 70.0;
  double maximumBpm = 180.0;
  double sensitivity = 0.5;  // how strong a peak must be to pull a grid beat onto it
  double markersPerBeat = 1.0;
};

struct BeatDetectResult {
  double bpm = 0.0;           // 0: no tempo found
  std::vector<double> beats;  // seconds, strictly increasing
  double confidence = 0.0;
};

// x[j] minus the mean of x over j − w .. j + w (within the curve), never below 0.
std::vector<float> RemoveLocalMean(const std::vector<float>& values, int64_t halfWidth);

// A mono stream into an onset strength curve (spectral flux per 512 samples with its local mean
// removed), and from that one tempo for the whole stream, its confidence and a beat grid.
class OnsetTempoAnalyzer {
 public:
  explicit OnsetTempoAnalyzer(uint32_t sampleRate);
  void PushSamples(std::span<const float> samples);
  uint64_t TotalSamples() const { return total_samples_; }
  bool Valid() const { return valid_; }
  std::vector<float> OnsetStrength() const;
  BeatDetectResult Estimate(const BeatDetectParams& params) const;

 private:
  void AnalyzeBlock(const float* block);

  std::unique_ptr<SpectrumAnalyzer> spectrum_;
  std::vector<float> buffer_;
  std::vector<float> previous_;
  std::vector<float> flux_;
  uint32_t sample_rate_;
  uint64_t total_samples_ = 0;
  bool valid_ = false;
};

}  // namespace crl::audio
