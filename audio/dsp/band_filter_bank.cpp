#include "audio/dsp/band_filter_bank.h"

#include <bit>
#include <cmath>

namespace rhv::media {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kSqrtTwo = 1.4142135f;
constexpr float kLowCorner = 250.0f;
constexpr float kHighCorner = 4000.0f;

// Infinite or not a number: every exponent bit set.
bool NotFinite(float value) {
  return (std::bit_cast<std::uint32_t>(value) & 0x7F800000u) == 0x7F800000u;
}

Biquad Blocking() {
  Biquad section;
  section.b0 = 0;
  return section;
}

// The shared part of both designs; `lowPass` picks the numerator.
Biquad Design(std::uint32_t sampleRate, float corner, bool lowPass) {
  if (sampleRate == 0 || NotFinite(corner)) return Blocking();
  if (corner <= 0) return lowPass ? Blocking() : Biquad();
  if (corner >= static_cast<float>(sampleRate) * 0.5f) return lowPass ? Biquad() : Blocking();
  const float w = corner * kTwoPi / static_cast<float>(sampleRate);
  const float c = std::cos(w);
  const float alpha = std::sin(w) / kSqrtTwo;
  const float a0 = 1 + alpha;
  Biquad section;
  section.a1 = -2 * c / a0;
  section.a2 = (1 - alpha) / a0;
  if (lowPass) {
    section.b0 = (1 - c) * 0.5f / a0;
    section.b1 = (1 - c) / a0;
  } else {
    section.b0 = (1 + c) * 0.5f / a0;
    section.b1 = -(1 + c) / a0;
  }
  section.b2 = section.b0;
  return section;
}

}  // namespace

float Biquad::Process(float x) {
  const float y = b0 * x + s1;
  const float next1 = b1 * x - a1 * y + s2;
  const float next2 = b2 * x - a2 * y;
  if (NotFinite(y) || NotFinite(next1) || NotFinite(next2)) {
    s1 = 0;
    s2 = 0;
    return 0;
  }
  s1 = next1;
  s2 = next2;
  return y;
}

Biquad DesignLowPass(std::uint32_t sampleRate, float corner) {
  return Design(sampleRate, corner, true);
}

Biquad DesignHighPass(std::uint32_t sampleRate, float corner) {
  return Design(sampleRate, corner, false);
}

BandFilterBank BandFilterBank::Init(std::int32_t sampleRate) {
  BandFilterBank bank;
  bank.sampleRate_ = sampleRate;
  if (sampleRate == 0) return bank;
  const auto rate = static_cast<std::uint32_t>(sampleRate);
  bank.sections_ = {DesignLowPass(rate, kLowCorner),   DesignLowPass(rate, kLowCorner),
                    DesignHighPass(rate, kHighCorner), DesignHighPass(rate, kHighCorner),
                    DesignHighPass(rate, kLowCorner),  DesignHighPass(rate, kLowCorner),
                    DesignLowPass(rate, kHighCorner),  DesignLowPass(rate, kHighCorner)};
  return bank;
}

void BandFilterBank::Process(const float* samples, std::size_t count, Triple* out) {
  if (samples == nullptr || out == nullptr) return;
  for (std::size_t i = 0; i < count; ++i) {
    if (sampleRate_ == 0) {
      out[i] = {0, 0, 0};
      continue;
    }
    const float x = NotFinite(samples[i]) ? 0.0f : samples[i];
    const float low = sections_[1].Process(sections_[0].Process(x));
    const float high = sections_[3].Process(sections_[2].Process(x));
    const float mid = sections_[7].Process(
        sections_[6].Process(sections_[5].Process(sections_[4].Process(x))));
    out[i] = {low, mid, high};
  }
}

}  // namespace rhv::media
