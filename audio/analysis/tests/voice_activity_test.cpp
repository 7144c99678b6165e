#include "audio/analysis/voice_activity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace crl::audio {
namespace {

TEST(VadTrackBuilderTest, FortyEightKilohertzIsMixedAndTakesEveryThirdSample) {
  std::vector<float> stereo(2 * 48000);
  std::vector<float> decimated(16000);
  for (size_t f = 0; f < 48000; ++f) {
    const float v = 0.3f * std::sin(0.01f * f) * std::sin(0.0007f * f);
    stereo[2 * f] = v + 0.1f;
    stereo[2 * f + 1] = v - 0.1f;
    if (f % 3 == 0) decimated[f / 3] = static_cast<float>((double{v + 0.1f} + (v - 0.1f)) / 2);
  }
  VadTrackBuilder resampled;
  resampled.PushSamples(stereo.data(), 48000, 2, 48000);
  const VadTrack a = resampled.Finish(true);
  VadTrackBuilder direct;
  direct.PushSamples(decimated.data(), 16000, 1, 16000);
  const VadTrack b = direct.Finish(true);
  EXPECT_EQ(a.sampleCount, 16000u);
  EXPECT_EQ(a.frames.size(), 32u);  // 31 whole frames and a padded last one
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_TRUE(a.complete);
  EXPECT_EQ(resampled.Finish(false).sampleCount, 0u) << "the builder starts over";
}

TEST(VadTrackBuilderTest, ARateChangeDropsWhatWaitsInTheResampler) {
  const std::vector<float> mono(4800, 0.1f);
  VadTrackBuilder changed;
  changed.PushSamples(mono.data(), 10, 1, 44100);  // emits positions 0, 2.76, 5.51 and 8.27
  changed.PushSamples(mono.data(), 4800, 1, 48000);
  VadTrackBuilder plain;
  plain.PushSamples(mono.data(), 4800, 1, 48000);
  EXPECT_EQ(changed.Finish(true).sampleCount, plain.Finish(true).sampleCount + 4);
}

TEST(ScoreVoiceFrameTest, SilenceIsNoSpeechAndTheProbabilityDecays) {
  const std::vector<float> zeros(512, 0.0f);
  float smoothed = 1.0f;
  EXPECT_FLOAT_EQ(ScoreVoiceFrame(zeros.data(), smoothed), 0.62f);
  EXPECT_FLOAT_EQ(ScoreVoiceFrame(zeros.data(), smoothed), 0.62f * 0.62f);
  // A loud voice-band tone scores as speech.
  std::vector<float> tone(512);
  for (size_t i = 0; i < 512; ++i)
    tone[i] = 0.5f * std::sin(0.13744469f * i);
  float fresh = 0.0f;
  EXPECT_NEAR(ScoreVoiceFrame(tone.data(), fresh), 0.38f, 1e-3);
}

VadTrack Track(const std::vector<uint8_t>& frames) {
  VadTrack track;
  track.frames = frames;
  track.sampleCount = frames.size() * 512;
  return track;
}

TEST(FindSilencesTest, ThresholdsKeepsAndMinimumLengths) {
  struct Case {
    const char* what;
    std::vector<uint8_t> frames;
    SilenceParams params;
    std::vector<std::pair<double, double>> ranges;
  };
  const auto params = [](float t, float r, double minimum, double before, double after) {
    SilenceParams p;
    p.threshold = t;
    p.releaseThreshold = r;
    p.minimumSilenceSeconds = minimum;
    p.keepBeforeSeconds = before;
    p.keepAfterSeconds = after;
    return p;
  };
  const auto merging = [&params](double gap) {
    SilenceParams p = params(0.5f, 0.3f, 0, 0, 0);
    p.mergeGapSeconds = gap;
    return p;
  };
  const std::vector<Case> cases = {
      {"starts silent", {0, 0, 255, 255}, params(0.5f, 0.3f, 0, 0, 0), {{0.0, 0.064}}},
      {"keep before", {0, 0, 0, 0, 0, 255}, params(0.5f, 0.3f, 0, 0.1, 0), {{0.1, 0.16}}},
      {"exactly the minimum is kept",
       {255, 0, 0, 0, 0, 255},
       params(0.5f, 0.3f, 0.128, 0, 0),
       {{0.032, 0.16}}},
      {"not longer than both keeps is dropped",
       {255, 0, 0, 255},
       params(0.5f, 0.3f, 0, 0.032, 0.032),
       {}},
      {"threshold 0.99 works as 0.95",
       {0, 0, 245, 245},
       params(0.99f, 0.3f, 0, 0, 0),
       {{0, 0.064}}},
      {"a release above the threshold is the threshold",
       {255, 120, 120, 255},
       params(0.5f, 0.9f, 0, 0, 0),
       {{0.032, 0.096}}},
      {"a release of 0 is 0.02", {255, 4, 4, 255}, params(0.5f, 0.0f, 0, 0, 0), {{0.032, 0.096}}},
      {"open at the end", {255, 0, 0}, params(0.5f, 0.3f, 0, 0, 0), {{0.032, 0.096}}},
      {"pauses two frames apart merge under a wider gap",
       {0, 0, 255, 255, 0, 0},
       merging(0.065),
       {{0.0, 0.192}}},
      {"and stay apart under a narrower one",
       {0, 0, 255, 255, 0, 0},
       merging(0.064),
       {{0.0, 0.064}, {0.128, 0.192}}},
  };
  for (const Case& c : cases) {
    const std::vector<SilenceRange> ranges = FindSilences(Track(c.frames), c.params);
    ASSERT_EQ(ranges.size(), c.ranges.size()) << c.what;
    for (size_t i = 0; i < ranges.size(); ++i) {
      EXPECT_NEAR(ranges[i].start, c.ranges[i].first, 1e-9) << c.what;
      EXPECT_NEAR(ranges[i].end, c.ranges[i].second, 1e-9) << c.what;
    }
  }
  VadTrack other = Track({0, 0});
  other.sampleRate = 8000;
  EXPECT_TRUE(FindSilences(other, SilenceParams{}).empty());
}

TEST(SilenceAtTest, InsideFromTheStartUpToButNotAtTheEnd) {
  SilenceParams params;
  params.minimumSilenceSeconds = 0;
  const VadTrack track = Track({255, 0, 0, 255});
  const SilenceAtResult start = SilenceAt(track, 0.032, params);
  EXPECT_TRUE(start.inside);
  EXPECT_NEAR(start.end, 0.096, 1e-12);
  EXPECT_NEAR(start.remaining, 0.064, 1e-12);
  EXPECT_FALSE(SilenceAt(track, 0.096, params).inside);
  EXPECT_FALSE(SilenceAt(track, NAN, params).inside);
  EXPECT_FALSE(SilenceAt(VadTrack{}, 0.05, params).inside);
}

}  // namespace
}  // namespace crl::audio
