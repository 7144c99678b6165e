#pragma once

#include <cstdint>
#include <vector>

namespace crl::ui {

// A picture of a sound's spectrum over time: 640 columns by 128 rows of values 0 to 1, row 0 the
// highest of 128 logarithmic bands between the lowest and the highest frequency.
struct Spectrogram {
  static constexpr int32_t kColumns = 640;
  static constexpr int32_t kRows = 128;
  std::vector<float> values;  // empty when there was nothing to analyse
  float lowest = 20;
  float highest = 20000;
};

// Analyses interleaved samples with a 2048-point Hann window centred on each column's frame, the
// channels mixed to one; levels are mapped from -90 dB to 0 dB and raised to the power 0.8.
Spectrogram ComputeSpectrogram(const float* samples, uint64_t sampleCount, uint16_t channels,
                               uint32_t sampleRate);

}  // namespace crl::ui
