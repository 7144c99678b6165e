#include "audio/analysis/onset_tempo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace crl::audio {
namespace {

constexpr uint32_t kRate = 48000;

// Short noise bursts on a steady pulse.
std::vector<float> Clicks(double bpm, double seconds) {
  std::vector<float> x(static_cast<size_t>(seconds * kRate), 0.0f);
  const double period = 60.0 / bpm * kRate;
  uint32_t seed = 1;
  for (double at = 0.25 * kRate; at < x.size(); at += period) {
    for (size_t i = 0; i < 400 && static_cast<size_t>(at) + i < x.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      x[static_cast<size_t>(at) + i] = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) *
                                       std::exp(-static_cast<float>(i) / 80.0f);
    }
  }
  return x;
}

TEST(OnsetTempoAnalyzerTest, FindsTheTempoOfAPulseAndPlacesBeatsOnIt) {
  OnsetTempoAnalyzer analyzer(kRate);
  const std::vector<float> clicks = Clicks(120.0, 12.0);
  for (size_t at = 0; at < clicks.size(); at += 3000) {
    analyzer.PushSamples(
        std::span<const float>(clicks).subspan(at, std::min<size_t>(3000, clicks.size() - at)));
  }
  EXPECT_EQ(analyzer.TotalSamples(), clicks.size());
  const BeatDetectResult result = analyzer.Estimate({70, 180, 0.5, 1});
  EXPECT_NEAR(result.bpm, 120.0, 2.5);
  EXPECT_GT(result.confidence, 0.3);
  ASSERT_GE(result.beats.size(), 20u);
  for (size_t i = 1; i < result.beats.size(); ++i) {
    EXPECT_GT(result.beats[i], result.beats[i - 1]);
    EXPECT_NEAR(result.beats[i] - result.beats[i - 1], 0.5, 0.03);
  }
  // Markers: halves add a point between beats; a quarter keeps every fourth beat.
  const BeatDetectResult halves = analyzer.Estimate({70, 180, 0.5, 2});
  EXPECT_EQ(halves.beats.size(), 2 * result.beats.size());
  EXPECT_NEAR(halves.beats[1], (result.beats[0] + result.beats[1]) / 2, 1e-9);
  const BeatDetectResult quarters = analyzer.Estimate({70, 180, 0.5, 0.25});
  EXPECT_EQ(quarters.beats.size(), (result.beats.size() + 3) / 4);
  EXPECT_DOUBLE_EQ(quarters.beats[1], result.beats[4]);
}

TEST(OnsetTempoAnalyzerTest, RefusalsGiveTheEmptyResult) {
  OnsetTempoAnalyzer analyzer(kRate);
  const std::vector<float> clicks = Clicks(120.0, 4.0);
  analyzer.PushSamples(clicks);
  const BeatDetectParams refused[] = {{19, 180, 0.5, 1},  {120, 120, 0.5, 1}, {70, 401, 0.5, 1},
                                      {70, 180, -0.1, 1}, {70, 180, 1.1, 1},  {70, 180, 0.5, 0}};
  for (const BeatDetectParams& p : refused) {
    const BeatDetectResult r = analyzer.Estimate(p);
    EXPECT_EQ(r.bpm, 0.0);
    EXPECT_TRUE(r.beats.empty());
  }
  // A longest lag that reaches the curve's length, and a silent stream.
  OnsetTempoAnalyzer two_seconds(kRate);  // 186 curve values; 20 BPM needs a lag of 282
  two_seconds.PushSamples(std::span<const float>(clicks).first(2 * kRate));
  EXPECT_EQ(two_seconds.Estimate({20, 400, 0.5, 1}).bpm, 0.0);
  EXPECT_GT(two_seconds.Estimate({70, 180, 0.5, 1}).bpm, 0.0);
  OnsetTempoAnalyzer silent(kRate);
  silent.PushSamples(std::vector<float>(kRate * 4, 0.0f));
  EXPECT_EQ(silent.Estimate({70, 180, 0.5, 1}).bpm, 0.0);
  OnsetTempoAnalyzer invalid(0);
  invalid.PushSamples(clicks);
  EXPECT_FALSE(invalid.Valid());
  EXPECT_TRUE(invalid.OnsetStrength().empty());
  EXPECT_EQ(invalid.TotalSamples(), 0u);
}

TEST(OnsetTempoAnalyzerTest, FluxHopsAndShortStreams) {
  OnsetTempoAnalyzer brief(kRate);
  brief.PushSamples(std::vector<float>(1023, 0.5f));
  EXPECT_TRUE(brief.OnsetStrength().empty());
  brief.PushSamples(std::vector<float>(1, 0.5f));
  EXPECT_EQ(brief.OnsetStrength().size(), 1u);
  brief.PushSamples(std::vector<float>(512 * 14, 0.5f));
  EXPECT_EQ(brief.OnsetStrength().size(), 15u);  // 15 values: too few to estimate
  EXPECT_EQ(brief.Estimate({70, 180, 0.5, 1}).bpm, 0.0);
}

TEST(RemoveLocalMeanTest, SubtractsTheWindowMeanAndClampsAtZero) {
  const std::vector<float> x = {0, 0, 3, 0, 0};
  EXPECT_EQ(RemoveLocalMean(x, 1), (std::vector<float>{0, 0, 2, 0, 0}));
  EXPECT_EQ(RemoveLocalMean(x, 0), (std::vector<float>{0, 0, 0, 0, 0}));  // only itself
}

}  // namespace
}  // namespace crl::audio
