#include "audio/dsp/band_filter_bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace rhv::media {
namespace {

std::vector<float> Sine(double frequency, int rate, int count) {
  std::vector<float> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    samples[static_cast<std::size_t>(i)] =
        static_cast<float>(std::sin(2 * M_PI * frequency * i / rate));
  }
  return samples;
}

// Mean square of each band over the second half, once the filters have settled.
std::array<double, 3> BandEnergy(int rate, double frequency) {
  BandFilterBank bank = BandFilterBank::Init(rate);
  const std::vector<float> input = Sine(frequency, rate, rate / 2);
  std::vector<BandFilterBank::Triple> out(input.size());
  bank.Process(input.data(), input.size(), out.data());
  std::array<double, 3> energy{};
  for (std::size_t i = out.size() / 2; i < out.size(); ++i) {
    for (int band = 0; band < 3; ++band)
      energy[band] += double{out[i][band]} * out[i][band];
  }
  return energy;
}

TEST(BandFilterBankTest, TonesLandInTheirBand) {
  struct Case {
    double frequency;
    int band;
  };
  for (const Case c : {Case{100, 0}, Case{1000, 1}, Case{10000, 2}}) {
    SCOPED_TRACE(c.frequency);
    const std::array<double, 3> energy = BandEnergy(48000, c.frequency);
    const double total = energy[0] + energy[1] + energy[2];
    EXPECT_GT(energy[c.band] / total, 0.9);
  }
}

TEST(BandFilterBankTest, AtEightKilohertzTheHighBandIsSilentAndMidOnlyHighPassed) {
  const std::array<double, 3> energy = BandEnergy(8000, 3000);
  EXPECT_EQ(energy[2], 0.0);
  EXPECT_GT(energy[1], 0.0);
}

TEST(BandFilterBankTest, DegenerateDesignsBlockOrPass) {
  const auto isIdentity = [](const Biquad& s) {
    return s.b0 == 1 && s.b1 == 0 && s.b2 == 0 && s.a1 == 0 && s.a2 == 0;
  };
  const auto isZero = [](const Biquad& s) {
    return s.b0 == 0 && s.b1 == 0 && s.b2 == 0 && s.a1 == 0 && s.a2 == 0;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::uint32_t rate;
    float corner;
    bool lowIdentity;   // otherwise all zero
    bool highIdentity;  // otherwise all zero
  };
  const Case cases[] = {
      {"no rate", 0, 100, false, false},      {"infinite corner", 48000, inf, false, false},
      {"NaN corner", 48000, nan, false, false}, {"zero corner", 48000, 0, false, true},
      {"negative corner", 48000, -5, false, true}, {"at Nyquist", 48000, 24000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Biquad low = DesignLowPass(c.rate, c.corner);
    const Biquad high = DesignHighPass(c.rate, c.corner);
    EXPECT_TRUE(c.lowIdentity ? isIdentity(low) : isZero(low));
    EXPECT_TRUE(c.highIdentity ? isIdentity(high) : isZero(high));
  }
}

TEST(BandFilterBankTest, BadSamplesCountAsSilenceAndTheBankGoesOn) {
  BandFilterBank bank = BandFilterBank::Init(48000);
  const float samples[] = {0.5f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), 0.25f};
  BandFilterBank::Triple out[4];
  bank.Process(samples, 4, out);
  for (const auto& triple : out) {
    for (float value : triple)
      EXPECT_TRUE(std::isfinite(value));
  }
  // A section whose output would overflow answers 0 and starts over from silence.
  Biquad section{2, 0.5f, 0, 0, 0, 0, 0};
  EXPECT_EQ(section.Process(std::numeric_limits<float>::max()), 0.0f);
  EXPECT_EQ(section.s1, 0.0f);
  EXPECT_EQ(section.Process(1), 2.0f);
}

TEST(BandFilterBankTest, StateCarriesAcrossCallsAndNoRateGivesZeros) {
  const std::vector<float> input = Sine(440, 48000, 1000);
  BandFilterBank whole = BandFilterBank::Init(48000);
  BandFilterBank split = BandFilterBank::Init(48000);
  std::vector<BandFilterBank::Triple> a(input.size());
  std::vector<BandFilterBank::Triple> b(input.size());
  whole.Process(input.data(), input.size(), a.data());
  split.Process(input.data(), 300, b.data());
  split.Process(input.data() + 300, input.size() - 300, b.data() + 300);
  EXPECT_EQ(a, b);

  BandFilterBank none = BandFilterBank::Init(0);
  none.Process(input.data(), input.size(), a.data());
  for (const auto& triple : a)
    EXPECT_EQ(triple, (BandFilterBank::Triple{0, 0, 0}));
  none.Process(nullptr, 3, a.data());  // nothing happens
}

}  // namespace
}  // namespace rhv::media
