#include "catalog/effects/time_effects.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace rhv::project {
namespace {

TEST(SlowShutter, SampleCount) {
  struct Case {
    int index;
    double rate;
    int expected;
  };
  const Case cases[] = {
      {5, 60, 16},  {0, 0, 1},      {3, 24, 6},
      {2, 24, 3},   {-4, 30, 1},    {9, 30, 16},
      {4, 0.5, 15}, {1, 1e300, 16}, {0, std::numeric_limits<double>::quiet_NaN(), 1}};
  for (const Case& c : cases)
    EXPECT_EQ(SlowShutterSampleCount(c.index, c.rate), c.expected) << c.index;
}

TEST(SlowShutter, SampleTimes) {
  std::int64_t out[16] = {};
  // Roll: the frames ending at t.
  ASSERT_EQ(SlowShutterSampleTimes(1000, 100, 0, 5000, 3, false, out, 16), 3);
  EXPECT_EQ(std::vector<std::int64_t>(out, out + 3), (std::vector<std::int64_t>{800, 900, 1000}));
  // Hold: a fixed block of n frames.
  ASSERT_EQ(SlowShutterSampleTimes(1050, 100, 0, 5000, 4, true, out, 16), 4);
  EXPECT_EQ(std::vector<std::int64_t>(out, out + 4),
            (std::vector<std::int64_t>{800, 900, 1000, 1100}));
  // Near the clip start the clamped duplicates drop out.
  ASSERT_EQ(SlowShutterSampleTimes(100, 100, 0, 5000, 4, false, out, 16), 2);
  EXPECT_EQ(std::vector<std::int64_t>(out, out + 2), (std::vector<std::int64_t>{0, 100}));
  // Capacity limits the count.
  EXPECT_EQ(SlowShutterSampleTimes(1000, 100, 0, 5000, 8, false, out, 2), 2);
  EXPECT_EQ(SlowShutterSampleTimes(1000, 100, 0, 5000, 3, false, nullptr, 16), 0);
  EXPECT_EQ(SlowShutterSampleTimes(1000, 100, 0, 5000, 3, false, out, 0), 0);
  // One sample, clamped, when no blend applies; an inverted range collapses to its low end.
  ASSERT_EQ(SlowShutterSampleTimes(9000, 100, 0, 5000, 1, false, out, 16), 1);
  EXPECT_EQ(out[0], 5000);
  ASSERT_EQ(SlowShutterSampleTimes(9000, 0, 0, 5000, 4, false, out, 16), 1);
  ASSERT_EQ(SlowShutterSampleTimes(10, 100, 50, 20, 4, false, out, 16), 1);
  EXPECT_EQ(out[0], 50);
  // Huge frames must not wrap around.
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  const std::int64_t min = std::numeric_limits<std::int64_t>::min();
  ASSERT_EQ(SlowShutterSampleTimes(min + 5, max, min, max, 16, false, out, 16), 2);
  EXPECT_EQ(out[0], min);
  EXPECT_EQ(out[1], min + 5);
}

TEST(StepRate, FrameStepAndQuantize) {
  EXPECT_EQ(StepRateFrameStep(30, 8), 4);
  EXPECT_EQ(StepRateFrameStep(24, 30), 1);
  EXPECT_EQ(StepRateFrameStep(0, 0), 24);
  EXPECT_EQ(StepRateFrameStep(1e300, 1), std::numeric_limits<int>::max());
  EXPECT_EQ(StepRateQuantize(1050, 100, 4), 800);
  EXPECT_EQ(StepRateQuantize(1050, 100, 1), 1050);
  EXPECT_EQ(StepRateQuantize(1050, 0, 4), 1050);
  EXPECT_EQ(StepRateQuantize(-70, 100, 4), 0);
}

TEST(FrameHold, HoldPoints) {
  Curve holds;
  holds.SetKeyValue(10, 0, Interpolation::Hold);
  holds.SetKeyValue(50, 0, Interpolation::Hold);
  EXPECT_EQ(FrameHoldSourceTime(30, 100, false, holds), 10);
  EXPECT_EQ(FrameHoldSourceTime(30, 100, true, holds), 50);
  EXPECT_EQ(FrameHoldSourceTime(60, 100, true, holds), 99);
  EXPECT_EQ(FrameHoldSourceTime(5, 100, false, holds), 0);
  EXPECT_EQ(FrameHoldSourceTime(-5, 100, true, holds), 10);
  EXPECT_EQ(FrameHoldSourceTime(60, 30, false, holds), 29);
  const Curve none;
  EXPECT_EQ(FrameHoldSourceTime(30, 100, true, none), 99);
  EXPECT_EQ(FrameHoldSourceTime(30, 100, false, none), 0);
  EXPECT_EQ(FrameHoldSourceTime(30, 0, true, none), 0);
}

TEST(TimecodeOverlay, Layout) {
  float x = -1, y = -1, w = -1, h = -1;
  int column = -1, row = -1;
  TimecodeOverlayLayout(1920, 1080, 5, 6, &x, &y, &w, &h, &column, &row);
  const float s = 6.0f * 1080.0f / 100.0f;
  const float p = 0.35f * s;
  EXPECT_FLOAT_EQ(w, 2 * p + 7.4f * s);
  EXPECT_FLOAT_EQ(h, 1.55f * s + p);
  EXPECT_FLOAT_EQ(x, 1920.0f - w - 27.0f);
  EXPECT_FLOAT_EQ(y, 1080.0f - h - 27.0f);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(row, 2);
  TimecodeOverlayLayout(1920, 1080, 1, 6, &x, &y, nullptr, nullptr, &column, &row);
  EXPECT_FLOAT_EQ(x, (1920.0f - w) / 2);
  EXPECT_FLOAT_EQ(y, 27.0f);
  EXPECT_EQ(row, 0);

  float big = 0, capped = 0;
  TimecodeOverlayLayout(1920, 1080, 0, 40, nullptr, nullptr, &big, nullptr, nullptr, nullptr);
  TimecodeOverlayLayout(1920, 1080, 0, 20, nullptr, nullptr, &capped, nullptr, nullptr, nullptr);
  EXPECT_EQ(big, capped);
  // A box wider than the frame is floored at the edge.
  TimecodeOverlayLayout(0, 0, 2, 20, &x, &y, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(x, 0);
  EXPECT_GE(y, 0);
}

TEST(TimecodeOverlay, Text) {
  const crl::Rational rate{25, 1};
  EXPECT_EQ(TimecodeOverlayText(0, {0, 1}, 0), u"00:00:00:00");
  EXPECT_EQ(TimecodeOverlayText(0, {25, 0}, 1), u"00:00:00:00");
  EXPECT_EQ(TimecodeOverlayText(crl::kTicksPerSecond * 2, rate, 1), u"50");
  EXPECT_EQ(TimecodeOverlayText(-crl::kTicksPerSecond, rate, 1), u"-25");
  EXPECT_EQ(TimecodeOverlayText(crl::kTicksPerSecond * 61 + crl::kTicksPerSecond / 25 * 3, rate, 0),
            u"00:01:01:03");
}

}  // namespace
}  // namespace rhv::project
