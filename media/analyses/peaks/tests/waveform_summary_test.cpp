#include "media/analyses/peaks/waveform_summary.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/time/rational.h"

namespace rhv::media {
namespace {

// A hand-made pyramid of 10 samples in buckets of 4 (the last one short) and 8, two channels.
crl::audio::PeakPyramid TwoChannelPyramid() {
  crl::audio::PeakPyramid pyramid;
  pyramid.sampleRate = 10;
  pyramid.channels = 2;
  pyramid.frames = 10;
  pyramid.complete = true;
  pyramid.levels.push_back({4,
                            {{-0.1f, 0.2f, 0.1f}, {-0.5f, 0.5f, 0.4f},  // bucket 0
                             {-0.3f, 0.6f, 0.3f}, {-0.2f, 0.2f, 0.2f},  // bucket 1
                             {-0.9f, 0.1f, 0.5f}, {0.0f, 0.0f, 0.0f}}});  // bucket 2 (2 samples)
  pyramid.levels.push_back({8, {{-0.3f, 0.6f, 0.2f}, {-0.5f, 0.5f, 0.3f},
                                {-0.9f, 0.1f, 0.5f}, {0.0f, 0.0f, 0.0f}}});
  return pyramid;
}

crl::audio::PeakPyramid Uniform(float level, std::uint32_t rate, std::uint64_t frames) {
  crl::audio::PeakPyramidBuilder builder(rate, 1, {256, 4096, 65536});
  const std::vector<float> samples(frames, level);
  builder.Push(samples.data(), frames);
  return builder.Finish(true);
}

TEST(SummarizePeakRangeTest, WeightsBucketsByTheSamplesTheyCover) {
  const crl::audio::PeakPyramid pyramid = TwoChannelPyramid();
  const struct {
    const char* what;
    std::uint64_t first, end;
    std::size_t level;
    std::int32_t channel;
    bool found;
    float minimum, maximum, rms;
  } cases[] = {
      {"one bucket, one channel", 0, 4, 0, 0, true, -0.1f, 0.2f, 0.1f},
      {"an empty range reads one sample", 5, 5, 0, 0, true, -0.3f, 0.6f, 0.3f},
      // Samples 2..5: two of bucket 0 and two of bucket 1.
      {"across two buckets", 2, 6, 0, 0, true, -0.3f, 0.6f, std::sqrt((0.01f + 0.09f) / 2)},
      // Bucket 1 counts 4 samples, bucket 2 only the 2 that exist.
      {"the short last bucket", 4, 100, 0, 0, true, -0.9f, 0.6f,
       std::sqrt((0.09f * 4 + 0.25f * 2) / 6)},
      {"all channels", 0, 4, 0, -1, true, -0.5f, 0.5f, std::sqrt((0.01f + 0.16f) / 2)},
      {"a coarser level", 0, 10, 1, 1, true, -0.5f, 0.5f, std::sqrt((0.09f * 8 + 0.0f) / 10)},
      {"starting at the end", 10, 12, 0, 0, false, 0, 0, 0},
      {"a channel equal to the count", 0, 4, 0, 2, false, 0, 0, 0},
      {"a level beyond the last", 0, 4, 2, 0, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const PeakSummary summary = SummarizePeakRange(pyramid, c.first, c.end, c.level, c.channel);
    EXPECT_EQ(summary.found, c.found) << c.what;
    EXPECT_FLOAT_EQ(summary.minimum, c.minimum) << c.what;
    EXPECT_FLOAT_EQ(summary.maximum, c.maximum) << c.what;
    EXPECT_NEAR(summary.rms, c.rms, 1e-6) << c.what;
  }
  EXPECT_FALSE(SummarizePeakRange(crl::audio::PeakPyramid{}, 0, 1, 0, -1).found);
}

TEST(PeakSummaryTest, GainScalesClampsAndReportsClipping) {
  const struct {
    const char* what;
    PeakSummary summary;
    float gain;
    bool clipped;
    PeakSummary after;
  } cases[] = {
      {"within full scale", {true, -0.2f, 0.4f, 0.1f}, 2.0f, false, {true, -0.4f, 0.8f, 0.2f}},
      {"the maximum clips", {true, -0.1f, 0.6f, 0.3f}, 2.0f, true, {true, -0.2f, 1.0f, 0.6f}},
      {"the minimum clips", {true, -0.6f, 0.1f, 0.7f}, 2.0f, true, {true, -1.0f, 0.2f, 1.0f}},
      {"a negative gain flips into the clamps", {true, -0.5f, 0.5f, 0.5f}, -1.0f, false,
       {true, 0.0f, 0.0f, 0.0f}},
      {"not found", {false, 0.0f, 0.0f, 0.0f}, 5.0f, false, {false, 0.0f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    PeakSummary summary = c.summary;
    EXPECT_EQ(summary.ApplyGain(c.gain), c.clipped) << c.what;
    EXPECT_EQ(summary.found, c.after.found) << c.what;
    EXPECT_FLOAT_EQ(summary.minimum, c.after.minimum) << c.what;
    EXPECT_FLOAT_EQ(summary.maximum, c.after.maximum) << c.what;
    EXPECT_FLOAT_EQ(summary.rms, c.after.rms) << c.what;
  }
}

TEST(FormatPeakLevelTest, DecibelsOfFullScale) {
  constexpr std::int64_t kSecond = crl::kTicksPerSecond;
  const crl::audio::PeakPyramid full = Uniform(1.0f, 48000, 48000);
  const crl::audio::PeakPyramid half = Uniform(-0.5f, 48000, 48000);
  const crl::audio::PeakPyramid silent = Uniform(0.0f, 48000, 48000);
  const crl::audio::PeakPyramid long10 = Uniform(0.25f, 48000, 48000 * 30);
  const struct {
    const char* what;
    const crl::audio::PeakPyramid& pyramid;
    std::int64_t start, duration;
    const char16_t* text;
  } cases[] = {
      {"full scale", full, 0, kSecond / 2, u"0.0 dBFS"},
      {"half scale", half, 0, kSecond, u"-6.0 dBFS"},
      {"silence", silent, 0, kSecond, u"-inf dBFS"},
      {"a long range from a coarse level", long10, 0, 30 * kSecond, u"-12.0 dBFS"},
      {"a negative start counts from 0", half, -kSecond, 2 * kSecond, u"-6.0 dBFS"},
      {"starting after the last sample", full, 2 * kSecond, kSecond, u"-"},
      {"no duration", full, 0, 0, u"-"},
      {"before the stream only", full, -2 * kSecond, kSecond, u"-"},
      {"an empty pyramid", crl::audio::PeakPyramid{}, 0, kSecond, u"-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatPeakLevel(c.pyramid, c.start, c.duration), c.text) << c.what;
  }
}

}  // namespace
}  // namespace rhv::media
