#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace crl::audio {

bool IsPowerOfTwo(uint64_t n);
// Forward radix-2 transform in place, unnormalised; the length is a power of two.
void FftInPlace(std::span<float> real, std::span<float> imaginary);

struct PowerSpectrum {
  uint32_t sampleRate = 0;
  uint64_t fftSize = 0;
  uint64_t blockCount = 0;
  std::vector<float> meanPower;  // N/2 + 1 bins; bin k is centred on k × rate / N Hz
};

// Hann-windowed power spectrum averaged over blocks, scaled so that a full-scale sine in the
// middle of a bin shows power 1 there (0 dB).
class SpectrumAnalyzer {
 public:
  SpectrumAnalyzer(uint32_t sampleRate, uint64_t fftSize);
  bool Valid() const { return valid_; }
  void Reset();
  // False, changing nothing, for an invalid analyzer or a block of any other length than N.
  bool Analyze(std::span<const float> block);
  PowerSpectrum Spectrum() const;

 private:
  uint32_t sample_rate_;
  uint64_t fft_size_;
  bool valid_ = false;
  float window_sum_ = 0.0f;
  uint64_t block_count_ = 0;
  std::vector<float> window_;
  std::vector<float> real_;
  std::vector<float> imaginary_;
  std::vector<double> power_sums_;
};

// Bands spaced logarithmically from minimum to maximum Hz.
struct BandLayout {
  uint32_t count = 0;
  float minimum = 0.0f;
  float maximum = 0.0f;

  bool Valid() const;
  double Edge(uint32_t i) const;
  // The continuous band index of a frequency: band i covers positions i to i + 1.
  double Position(double frequency) const;
};

BandLayout DefaultFeatureBandLayout();

bool ComputeBandLevels(const PowerSpectrum& spectrum, const BandLayout& layout,
                       std::span<float> out, float floorDb, float ceilingDb);
float PowerToUnit(double power, float floorDb, float ceilingDb);
float AmplitudeToUnit(double amplitude, float floorDb, float ceilingDb);
float LerpClamped(float t, float low, float high);
bool ResampleBands(std::span<const float> source, const BandLayout& sourceLayout,
                   const BandLayout& targetLayout, std::span<float> target);
void SmoothBands(std::span<float> values, float amount, std::span<float> scratch);

}  // namespace crl::audio
