#include "project/clips/sample_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace rhv::project {
namespace {

TEST(SampleCodecTest, TrackedSamplesRoundTripWithinHalfAStep) {
  const std::vector<TrackedTargetSample> samples = {
      {0.0f, 0.0f, 1, 0}, {0.25f, -0.75f, 1, 1}, {1.99f, -1.99f, 0, 255}};
  std::vector<TrackedTargetSample> decoded;
  ASSERT_TRUE(DecodeTrackedSamples(EncodeTrackedSamples(samples), decoded));
  ASSERT_EQ(decoded.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    EXPECT_NEAR(decoded[i].x, samples[i].x, 0.5 / 16384);
    EXPECT_NEAR(decoded[i].y, samples[i].y, 0.5 / 16384);
    EXPECT_EQ(decoded[i].present, samples[i].present);
    EXPECT_EQ(decoded[i].flags, samples[i].flags);
  }
}

TEST(SampleCodecTest, TrackedLayoutIsLittleEndianSixBytes) {
  // x 0.5 → 8192 (00 20), y −1 → −16384 (00 C0), then the two bytes.
  const std::vector<TrackedTargetSample> samples = {{0.5f, -1.0f, 1, 2}};
  EXPECT_EQ(EncodeTrackedSamples(samples), "ACAAwAEC");
}

TEST(SampleCodecTest, StabilizationSamplesRoundTripAtTheirScales) {
  const std::vector<StabilizationSample> samples = {{1.5f, -2.25f, 0.125f, 0.5f, 255},
                                                    {0.0f, 0.0f, 0.0f, 0.0f, 0}};
  std::vector<StabilizationSample> decoded;
  ASSERT_TRUE(DecodeStabilizationSamples(EncodeStabilizationSamples(samples), decoded));
  ASSERT_EQ(decoded.size(), 2u);
  EXPECT_EQ(decoded[0].dx, 1.5f);
  EXPECT_EQ(decoded[0].dy, -2.25f);
  EXPECT_EQ(decoded[0].thirdParameter, 0.125f);
  EXPECT_EQ(decoded[0].fourthParameter, 0.5f);
  EXPECT_EQ(decoded[0].valid, 255);
  EXPECT_EQ(decoded[1], samples[1]);
}

TEST(SampleCodecTest, OutOfRangeValuesComeBackClamped) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<StabilizationSample> samples = {{1e9f, -inf, inf, nan, 1}};
  std::vector<StabilizationSample> decoded;
  ASSERT_TRUE(DecodeStabilizationSamples(EncodeStabilizationSamples(samples), decoded));
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0].dx, 32767.0f / 64);
  EXPECT_EQ(decoded[0].dy, -32768.0f / 64);
  EXPECT_EQ(decoded[0].thirdParameter, 32767.0f / 1000);
  EXPECT_EQ(decoded[0].fourthParameter, 0.0f);
}

TEST(SampleCodecTest, HalfStepsRoundAwayFromZero) {
  // 1.5 / 16384 and −1.5 / 16384 are exact floats halfway between two steps.
  const std::vector<TrackedTargetSample> samples = {{1.5f / 16384, -1.5f / 16384, 0, 0}};
  std::vector<TrackedTargetSample> decoded;
  ASSERT_TRUE(DecodeTrackedSamples(EncodeTrackedSamples(samples), decoded));
  EXPECT_EQ(decoded[0].x, 2.0f / 16384);
  EXPECT_EQ(decoded[0].y, -2.0f / 16384);
}

TEST(SampleCodecTest, EmptyListsGiveEmptyTextAndBack) {
  EXPECT_EQ(EncodeTrackedSamples({}), "");
  std::vector<TrackedTargetSample> tracked = {{}};
  EXPECT_TRUE(DecodeTrackedSamples("", tracked));
  EXPECT_TRUE(tracked.empty());
}

TEST(SampleCodecTest, DamagedTextIsRefusedAndLeavesNothing) {
  struct Case {
    const char* text;
    const char* why;
  };
  // "AAAAAAAA" is 6 bytes: one tracked sample, not a whole stabilization sample.
  const Case tracked[] = {{"AAAA", "3 bytes"},
                          {"AAAAAAA", "not whole groups"},
                          {"AA=AAAAA", "padding inside"},
                          {"AAAA AAA", "whitespace"},
                          {"AAAAAAA-", "url-safe alphabet"}};
  for (const Case& c : tracked) {
    std::vector<TrackedTargetSample> samples = {{}};
    EXPECT_FALSE(DecodeTrackedSamples(c.text, samples)) << c.why;
    EXPECT_TRUE(samples.empty()) << c.why;
  }
  std::vector<StabilizationSample> samples = {{}};
  EXPECT_FALSE(DecodeStabilizationSamples("AAAAAAAA", samples));
  EXPECT_TRUE(samples.empty());
}

}  // namespace
}  // namespace rhv::project
