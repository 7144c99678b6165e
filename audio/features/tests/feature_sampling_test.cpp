#include "audio/features/feature_sampling.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace crl::audio {
namespace {

constexpr double kFrameSeconds = 512.0 / 48000.0;

// A mono track of 200 frames, all zero but what a test sets.
FeatureTrack Blank() {
  FeatureTrack t;
  t.sampleRate = 48000;
  t.channels = 1;
  t.totalSamples = 200 * 512;
  t.bands.assign(200 * 64, 0);
  t.rms.assign(200, 0);
  t.peak.assign(200, 0);
  t.onset.assign(200, 0);
  t.waveform.assign(200 * 16, 0);
  return t;
}

FeatureSample At(const FeatureTrack& t, double frame, double attack, double release,
                 const BeatGrid* grid = nullptr) {
  FeatureSampleQuery q;
  q.time = frame * kFrameSeconds;
  q.attackSeconds = static_cast<float>(attack);
  q.releaseSeconds = static_cast<float>(release);
  q.beatGrid = grid;
  return SampleFeatures(t, q);
}

TEST(SampleFeaturesTest, PeakHoldOverTheAttackAndReleaseWindow) {
  FeatureTrack t = Blank();
  t.peak[10] = 255;
  t.peak[100] = 255;
  t.onset[100] = 65535;
  t.bands[100 * 64 + 5] = 255;
  t.bands[100 * 64 + 30] = 255;
  t.rms[100] = 51;
  struct Case {
    double frame, attack, release;
    float peak;
  };
  const Case cases[] = {
      {10, 0, 0, 1.0f},
      {10.3, 0, 0, 0.0f},
      {100, 0, 0.25, 1.0f},
      {110, 0, 0.25, 0.5733333f},
      {123.4375, 0, 0.25, 0.0f},
      {99, 0.0, 0.0, 0.0f},
      {95, 5 * kFrameSeconds, 0, 0.0f},
      {97.5, 5 * kFrameSeconds, 0, 0.5f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(At(t, c.frame, c.attack, c.release).peak, c.peak, 1e-4) << c.frame;
  }
  const FeatureSample on = At(t, 100, 0, 0);
  EXPECT_TRUE(on.valid);
  EXPECT_EQ(on.onset, 1.0f);
  EXPECT_EQ(on.level, 0.2f);
  EXPECT_NEAR(on.low, 1.0f / 22, 1e-6);  // band 5
  EXPECT_NEAR(on.mid, 1.0f / 28, 1e-6);  // band 30
  EXPECT_EQ(on.high, 0.0f);
  // Before the start only the attack reaches the first frames; after the end, the release.
  t.peak[0] = 255;
  t.peak[199] = 255;
  EXPECT_NEAR(At(t, -1, 2 * kFrameSeconds, 0).peak, 0.5f, 1e-4);
  EXPECT_NEAR(At(t, 201, 0, 4 * kFrameSeconds).peak, 0.5f, 1e-4);
  EXPECT_FALSE(At(FeatureTrack{}, 0, 0, 0).valid);
  EXPECT_FALSE(SampleFeatures(t, {NAN, 0, 0, false, nullptr}).valid);
}

TEST(SampleFeaturesTest, WhereTheTimeFallsBetweenBeats) {
  const FeatureTrack t = Blank();
  struct Case {
    double time;
    double confidence;
    bool valid;
    int64_t index;
    double phase;
    double until;
  };
  const Case cases[] = {
      {0.75, 0.29, false, -1, 0.0, 0.0},  // not confident enough
      {0.75, 0.8, true, -1, 0.5, 0.25},   // half a beat before the first
      {0.4, 0.8, true, -1, 0.0, 0.6},     // more than a beat before it
      {1.25, 0.8, true, 0, 0.5, 0.25},    // between the first two
      {2.25, 0.8, true, 2, 0.5, 0.25},    // after the last, one period on
  };
  for (const Case& c : cases) {
    const BeatGrid grid{120.0, c.confidence, {1.0, 1.5, 2.0}};
    const FeatureSample s = At(t, c.time / kFrameSeconds, 0, 0, &grid);
    EXPECT_EQ(s.beatValid, c.valid) << c.time;
    EXPECT_EQ(s.beatIndex, c.index) << c.time;
    EXPECT_NEAR(s.beatPhase, c.phase, 1e-9) << c.time;
    EXPECT_NEAR(s.secondsUntilBeat, c.until, 1e-9) << c.time;
  }
}

TEST(FeatureTrackSamplingTest, BandsAreInterpolatedAndHeldAtTheEnds) {
  FeatureTrack t = Blank();
  t.bands[0 * 64 + 3] = 100;
  t.bands[1 * 64 + 3] = 200;
  t.bands[199 * 64 + 3] = 50;
  std::array<float, 64> out{};
  ASSERT_TRUE(t.SampleBands(-1.0, out));
  EXPECT_FLOAT_EQ(out[3], 100 / 255.0f);
  ASSERT_TRUE(t.SampleBands(0.5 * kFrameSeconds, out));
  EXPECT_FLOAT_EQ(out[3], 150 / 255.0f);
  ASSERT_TRUE(t.SampleBands(1000.0, out));
  EXPECT_FLOAT_EQ(out[3], 50 / 255.0f);
  std::array<float, 63> wrong{};
  EXPECT_FALSE(t.SampleBands(0, wrong));
  EXPECT_FALSE(t.SampleBands(NAN, out));
}

TEST(FeatureTrackSamplingTest, WaveformSlicesOutsideTheTrackAreEmpty) {
  FeatureTrack t = Blank();
  for (size_t k = 0; k < t.waveform.size(); k += 2) {
    t.waveform[k] = -64;
    t.waveform[k + 1] = 127;
  }
  std::array<std::pair<float, float>, 4> out{};
  ASSERT_TRUE(t.SampleWaveform(-1.0, 0.5, out));
  EXPECT_EQ(out[0], std::make_pair(0.0f, 0.0f));
  EXPECT_EQ(out[2], std::make_pair(-64 / 127.0f, 1.0f));
  EXPECT_FALSE(t.SampleWaveform(0.0, 0.0, out));
  EXPECT_TRUE(t.SampleWaveform(1e300, 1.0, out));
  EXPECT_EQ(out[0], std::make_pair(0.0f, 0.0f));
}

}  // namespace
}  // namespace crl::audio
