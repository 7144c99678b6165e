#include "ui/controls/audio/spectrogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace crl::ui {
namespace {

TEST(SpectrogramTest, FrequencySpanFollowsTheRate) {
  const std::vector<float> samples(4000, 0.0f);
  struct Case {
    uint32_t rate;
    float lowest, highest;
  };
  const Case cases[] = {{48000, 23.4375f, 24000}, {8000, 20, 4000}, {40, 20, 40}};
  for (const Case& c : cases) {
    const Spectrogram s = ComputeSpectrogram(samples.data(), samples.size(), 1, c.rate);
    EXPECT_FLOAT_EQ(s.lowest, c.lowest) << c.rate;
    EXPECT_FLOAT_EQ(s.highest, c.highest) << c.rate;
    ASSERT_EQ(s.values.size(), 640u * 128u);
  }
  EXPECT_TRUE(ComputeSpectrogram(samples.data(), 1, 2, 48000).values.empty()) << "no whole frame";
  EXPECT_TRUE(ComputeSpectrogram(nullptr, 10, 1, 48000).values.empty());
  EXPECT_TRUE(ComputeSpectrogram(samples.data(), samples.size(), 1, 0).values.empty());
}

TEST(SpectrogramTest, ASineLightsTheRowOfItsFrequency) {
  const uint32_t rate = 48000;
  std::vector<float> samples(rate);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = std::sin(2 * static_cast<float>(M_PI) * 1000.0f * static_cast<float>(i) / rate);
  }
  const Spectrogram s = ComputeSpectrogram(samples.data(), samples.size(), 1, rate);
  // The row whose band holds 1 kHz: bands are logarithmic from the top.
  const double k = std::log(s.highest / s.lowest);
  const int expected = 127 - static_cast<int>(std::floor(std::log(1000.0 / s.lowest) / k * 128));
  const size_t column = 320;
  int brightest = 0;
  for (int r = 1; r < 128; ++r) {
    if (s.values[column + static_cast<size_t>(r) * 640] > s.values[column + static_cast<size_t>(brightest) * 640]) {
      brightest = r;
    }
  }
  EXPECT_NEAR(brightest, expected, 1);
  EXPECT_NEAR(s.values[column + static_cast<size_t>(brightest) * 640], 1.0f, 0.02f) << "full scale";
  EXPECT_LT(s.values[column + 5 * 640], 0.5f) << "the top band stays dark";
}

}  // namespace
}  // namespace crl::ui
