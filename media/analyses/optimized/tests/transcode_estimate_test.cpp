#include "media/analyses/optimized/transcode_estimate.h"

#include <limits>

#include <gtest/gtest.h>

#include "platform/time/rational.h"

namespace rhv::media {
namespace {

TEST(EstimateTranscodeWorkTest, FrameEquivalentsOfTheOutput) {
  const struct {
    const char* what;
    crl::Rational rate;
    crl::Rational interpreted;
    std::int64_t duration;
    std::int32_t width;
    std::int32_t height;
    double weight;
  } cases[] = {
      {"no duration, no rate, full HD", {0, 1}, {0, 1}, 0, 1920, 1080, 30.0},
      {"10 s at 25 fps to 960 x 540", {25, 1}, {0, 1}, 10 * crl::kTicksPerSecond, 960, 540, 62.5},
      {"the interpreted rate wins", {25, 1}, {50, 1}, 10 * crl::kTicksPerSecond, 960, 540, 125.0},
      {"an interpreted rate with a zero part is ignored", {25, 1}, {50, 0},
       10 * crl::kTicksPerSecond, 960, 540, 62.5},
      {"a zero denominator counts 30", {25, 0}, {0, 1}, crl::kTicksPerSecond, 1920, 1080, 30.0},
      {"a negative rate counts 30", {-25, 1}, {0, 1}, crl::kTicksPerSecond, 1920, 1080, 30.0},
      {"NTSC", {30000, 1001}, {0, 1}, 1001 * crl::kTicksPerSecond / 30, 1920, 1080, 1000.0},
      {"a tiny output weighs at least 1", {25, 1}, {0, 1}, crl::kTicksPerSecond, 1, 1, 1.0},
      {"sizes below 1 count as 1", {25, 1}, {0, 1}, crl::kTicksPerSecond, 0, -5, 1.0},
  };
  for (const auto& c : cases) {
    project::MediaItem item;
    item.frameRate = c.rate;
    item.interpretation.frameRate = c.interpreted;
    item.duration = c.duration;
    EXPECT_NEAR(EstimateTranscodeWork(item, c.width, c.height), c.weight, 1e-9) << c.what;
  }
}

TEST(BlendQueueProgressTest, WeightedShareOfTheBatch) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    double finished, remaining, running, fraction;
    float progress;
  } cases[] = {
      {"nothing at all", 0, 0, 0, 0.5, 0.0f},
      {"negative totals", -3, 1, 1, 1, 0.0f},
      {"half of the running job", 10, 30, 20, 0.5, 0.5f},
      {"a fraction above 1 counts as 1", 0, 10, 10, 7, 1.0f},
      {"a negative fraction counts as 0", 5, 5, 5, -1, 0.5f},
      {"clamped to 1", 10, 1, 10, 1, 1.0f},
      {"a NaN fraction counts as nothing", 5, 5, 5, nan, 0.5f},
      {"a NaN weight gives 0", nan, 5, 5, 1, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(BlendQueueProgress(c.finished, c.remaining, c.running, c.fraction), c.progress)
        << c.what;
  }
}

}  // namespace
}  // namespace rhv::media
