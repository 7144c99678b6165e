#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "project/records/denoise_profile.h"

namespace crl::dsp {

// In-place complex FFT of a power-of-two size, single precision; the inverse scales by 1/size.
void Fft(float* real, float* imaginary, int size, bool inverse);

struct DenoiseSettings {
  int32_t fullBand = 1;   // 1 "Full Band", 0 "Light"
  float strength = 1.0f;  // 0..1
  bool voice = true;      // "Voice" material; false for "Music"
};

// Removes steady background noise by short-time Fourier analysis: a per-bin noise floor that
// keeps adapting, a gain from each bin's level over that floor, and overlap-add resynthesis.
// The output is the processed input delayed by exactly 512 frames, whatever the call sizes.
class SpectralDenoiser {
 public:
  static constexpr int kFrameSize = 512;
  static constexpr int kHop = 256;
  static constexpr int kBins = 257;

  bool Configure(int32_t sampleRate, int32_t channels, const DenoiseSettings& settings);
  void SetSettings(const DenoiseSettings& settings);
  // Frames consumed and written; 0 (nothing written) without buffers or configuration. Input
  // and output may be the same buffer.
  int64_t Process(const float* input, float* output, int64_t frames);
  bool LoadProfile(const DenoiseProfile& profile);
  DenoiseProfile ExportProfile() const;
  bool Configured() const { return channels_ > 0; }

 private:
  void Hop();

  DenoiseSettings settings_;
  int32_t sample_rate_ = 0;
  int32_t channels_ = 0;
  int32_t filled_ = 0;
  int32_t output_available_ = 0;
  int32_t output_read_ = 0;
  std::vector<float> input_;
  std::vector<float> overlap_;
  std::vector<float> ring_;
  std::array<float, kFrameSize> window_{};
  std::vector<float> spectra_;
  std::array<float, kBins> gains_{};
  std::array<float, kBins> magnitudes_{};
  std::array<float, kBins> noise_floor_{};
  std::vector<float> previous_output_;
};

}  // namespace crl::dsp
