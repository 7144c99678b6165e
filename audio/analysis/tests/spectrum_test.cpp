#include "audio/analysis/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace crl::audio {
namespace {

std::vector<float> Sine(size_t n, double hz, double rate, double amplitude) {
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i)
    x[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * i / rate));
  return x;
}

TEST(SpectrumAnalyzerTest, ValidSizesAndRates) {
  struct Case {
    uint32_t rate;
    uint64_t size;
    bool valid;
  };
  const Case cases[] = {{48000, 2, true},   {48000, 0, false},    {48000, 1, false},
                        {48000, 3, false},  {48000, 1000, false}, {0, 2048, false},
                        {48000, 2048, true}};
  for (const Case& c : cases) {
    SpectrumAnalyzer analyzer(c.rate, c.size);
    EXPECT_EQ(analyzer.Valid(), c.valid) << c.rate << " " << c.size;
    const std::vector<float> block(c.size, 0.5f);
    EXPECT_EQ(analyzer.Analyze(block), c.valid);
  }
  SpectrumAnalyzer two(48000, 2);
  const std::vector<float> dc = {1.0f, 1.0f};
  ASSERT_TRUE(two.Analyze(dc));
  EXPECT_FLOAT_EQ(two.Spectrum().meanPower[0], 1.0f);  // window {1, 1}, sum 2
}

TEST(SpectrumAnalyzerTest, ASineShowsItsPowerAndBlocksAverage) {
  SpectrumAnalyzer analyzer(48000, 2048);
  const std::vector<float> short_block(2047, 0.0f);
  EXPECT_FALSE(analyzer.Analyze(short_block));
  EXPECT_EQ(analyzer.Spectrum().blockCount, 0u);
  const std::vector<float> sine = Sine(2048, 1500, 48000, 1.0);
  ASSERT_TRUE(analyzer.Analyze(sine));
  PowerSpectrum s = analyzer.Spectrum();
  EXPECT_NEAR(s.meanPower[64], 1.0f, 0.01);
  EXPECT_NEAR(s.meanPower[63], 0.25f, 0.01);
  EXPECT_NEAR(s.meanPower[65], 0.25f, 0.01);
  std::vector<float> bands(64);
  ASSERT_TRUE(ComputeBandLevels(s, DefaultFeatureBandLayout(), bands, -90.0f, 0.0f));
  EXPECT_NEAR(bands[39], 0.93f, 0.01);
  EXPECT_NEAR(bands[40], 0.84f, 0.01);
  EXPECT_EQ(bands[38], 0.0f);
  std::vector<float> wrong(63);
  EXPECT_FALSE(ComputeBandLevels(s, DefaultFeatureBandLayout(), wrong, -90.0f, 0.0f));

  const std::vector<float> zeros(2048, 0.0f);
  ASSERT_TRUE(analyzer.Analyze(zeros));  // the mean of a sine and silence: half the power
  EXPECT_NEAR(analyzer.Spectrum().meanPower[64], 0.5f, 0.01);
  analyzer.Reset();
  ASSERT_TRUE(analyzer.Analyze(zeros));
  s = analyzer.Spectrum();
  EXPECT_EQ(s.meanPower[64], 0.0f);
  ASSERT_TRUE(ComputeBandLevels(s, DefaultFeatureBandLayout(), bands, -90.0f, 0.0f));
  for (const float level : bands)
    EXPECT_EQ(level, 0.0f);
}

TEST(BandLayoutTest, EdgesAndPositions) {
  const BandLayout layout = DefaultFeatureBandLayout();
  EXPECT_NEAR(layout.Edge(1) / layout.Edge(0), 1.1031, 1e-4);
  EXPECT_NEAR(layout.Position(250), 21.61, 0.01);
  EXPECT_NEAR(layout.Position(4000), 49.87, 0.01);
  EXPECT_EQ(layout.Edge(64), 16000.0);
  EXPECT_EQ(layout.Edge(65), 0.0);
  EXPECT_LT(layout.Position(20), 0.0);
  EXPECT_EQ(layout.Position(0), 0.0);
  const BandLayout invalid[] = {
      {0, 30, 100}, {4097, 30, 100}, {4, 0, 100}, {4, 100, 100}, {4, 30, INFINITY}};
  for (const BandLayout& l : invalid)
    EXPECT_FALSE(l.Valid());
}

TEST(BandConversionTest, UnitsAndLerp) {
  struct Case {
    double power;
    float unit;
  };
  const Case cases[] = {{1.0, 1.0f}, {1e-9, 0.0f}, {1e-30, 0.0f}, {std::pow(10.0, -4.5), 0.5f}};
  for (const Case& c : cases)
    EXPECT_NEAR(PowerToUnit(c.power, -90.0f, 0.0f), c.unit, 1e-6) << c.power;
  EXPECT_EQ(PowerToUnit(1.0, 0.0f, 0.0f), 0.0f);
  EXPECT_NEAR(AmplitudeToUnit(-0.5, -90.0f, 0.0f), 1.0f + 20 * std::log10(0.5) / 90.0f, 1e-6);
  EXPECT_EQ(LerpClamped(2.0f, 1.0f, 3.0f), 3.0f);
  EXPECT_EQ(LerpClamped(0.5f, 1.0f, 3.0f), 2.0f);
  EXPECT_EQ(LerpClamped(0.5f, 3.0f, 1.0f), 3.0f);
}

TEST(ResampleBandsTest, SameLayoutOneBandAndBandsBelowTheRange) {
  const BandLayout feature = DefaultFeatureBandLayout();
  std::vector<float> source(64);
  for (size_t i = 0; i < 64; ++i)
    source[i] = static_cast<float>(i) / 64.0f;
  std::vector<float> same(64);
  ASSERT_TRUE(ResampleBands(source, feature, feature, same));
  for (size_t i = 0; i < 64; ++i)
    EXPECT_NEAR(same[i], source[i], 1e-5);
  std::vector<float> one(1);
  ASSERT_TRUE(ResampleBands(source, feature, {1, 30, 16000}, one));
  EXPECT_NEAR(one[0], std::accumulate(source.begin(), source.end(), 0.0f) / 64.0f, 1e-5);
  std::vector<float> low(2);
  ASSERT_TRUE(ResampleBands(source, feature, {2, 10, 25}, low));
  EXPECT_EQ(low[0], 0.0f);
  EXPECT_EQ(low[1], 0.0f);
  EXPECT_FALSE(ResampleBands(source, feature, feature, low));
}

TEST(SmoothBandsTest, PassesAndWeights) {
  std::vector<float> scratch(8);
  std::vector<float> spike = {0, 0, 1, 0, 0};
  SmoothBands(spike, 0.25f, scratch);  // one pass, a = 0.0625
  EXPECT_FLOAT_EQ(spike[1], 0.0625f);
  EXPECT_FLOAT_EQ(spike[2], 0.875f);
  std::vector<float> strong = {0, 0, 1, 0, 0};
  SmoothBands(strong, 5.0f, scratch);  // three passes, a = 0.25
  std::vector<float> by_hand = {0, 0, 1, 0, 0};
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<float> next(5);
    for (size_t j = 0; j < 5; ++j) {
      next[j] = 0.5f * by_hand[j] + 0.25f * by_hand[j == 0 ? 0 : j - 1] +
                0.25f * by_hand[j == 4 ? 4 : j + 1];
    }
    by_hand = next;
  }
  for (size_t j = 0; j < 5; ++j)
    EXPECT_FLOAT_EQ(strong[j], by_hand[j]);
  std::vector<float> two = {1, 0};
  SmoothBands(two, 1.0f, scratch);
  EXPECT_EQ(two, (std::vector<float>{1, 0}));
}

}  // namespace
}  // namespace crl::audio
