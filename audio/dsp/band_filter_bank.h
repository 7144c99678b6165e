#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rhv::media {

// One second-order section in transposed direct form II; a1 and a2 are already divided by a0.
struct Biquad {
  float b0 = 1;
  float b1 = 0;
  float b2 = 0;
  float a1 = 0;
  float a2 = 0;
  float s1 = 0;
  float s2 = 0;

  // A section whose output or state would stop being finite starts over silent: one sample of
  // 0 instead of poisoning every later sample.
  float Process(float x);
};

// Butterworth (Q = 1/sqrt(2)) sections with zero state. A corner that leaves nothing of the band
// gives a section that blocks everything (all zero); one that leaves all of it, the identity.
Biquad DesignLowPass(std::uint32_t sampleRate, float corner);
Biquad DesignHighPass(std::uint32_t sampleRate, float corner);

// Splits mono samples into low (below 250 Hz), mid and high (above 4000 Hz) bands, each edge
// by two equal sections, so fourth-order slopes. Holds its state across calls.
class BandFilterBank {
 public:
  // One triple per sample, in the order low, mid, high.
  using Triple = std::array<float, 3>;

  static BandFilterBank Init(std::int32_t sampleRate);

  // Nothing when either pointer is missing. A sample that is not finite counts as 0.
  void Process(const float* samples, std::size_t count, Triple* out);

 private:
  std::int32_t sampleRate_ = 0;
  std::array<Biquad, 8> sections_{};
};

}  // namespace rhv::media
