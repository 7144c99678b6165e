#include "engine/queue/playback_ahead.h"

#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/queue/tests/tick_units.h"
#include "platform/time/tick_math.h"

namespace rhv::engine {
namespace {

using testing::kFrame30;
using testing::kSecond;
constexpr crl::Rational k30{30, 1};

ProgramPlaybackOptions Playing(double speed, bool loop = false, std::int64_t a = 0,
                               std::int64_t b = 0) {
  return ProgramPlaybackOptions{true, speed, loop, a, b};
}

TEST(PlaybackAheadTest, NextTimeStepsWrapsAndEnds) {
  struct Case {
    const char* name;
    std::int64_t time;
    crl::Rational rate;
    ProgramPlaybackOptions playback;
    std::int64_t duration;
    std::optional<std::int64_t> next;
  };
  const std::vector<Case> cases = {
      {"forward", 0, k30, Playing(1), 10 * kSecond, kFrame30},
      {"no rate: a thirtieth", 0, {0, 1}, Playing(1), 0, kFallbackFrameDuration},
      {"forward past the end", 10 * kSecond - kFrame30, k30, Playing(1), 10 * kSecond,
       std::nullopt},
      {"forward into the loop end wraps", 2 * kSecond - kFrame30, k30,
       Playing(1, true, kSecond, 2 * kSecond), 10 * kSecond, kSecond},
      {"a loop switched on without a range does not wrap", 10 * kSecond - kFrame30, k30,
       Playing(1, true, kSecond, kSecond), 10 * kSecond, std::nullopt},
      {"reverse", kSecond, k30, Playing(-1), 10 * kSecond, kSecond - kFrame30},
      {"reverse before zero", kFrame30 - 1, k30, Playing(-1), 10 * kSecond, std::nullopt},
      {"reverse past the loop start continues a frame before its end", kSecond, k30,
       Playing(-2, true, kSecond, 2 * kSecond), 10 * kSecond, 2 * kSecond - kFrame30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NextPlaybackTime(c.time, c.rate, c.playback, c.duration), c.next);
  }
}

TEST(PlaybackAheadTest, ReadyTargetCoversAQuarterSecondWithinFramesAhead) {
  struct Case {
    const char* name;
    std::int64_t start;
    ProgramPlaybackOptions playback;
    std::uint64_t framesAhead;
    std::int64_t target;
  };
  const std::vector<Case> cases = {
      {"eight frames ahead at 30 fps", 0, Playing(1), 8, 8 * kFrame30},
      {"a quarter second at most", 0, Playing(1), 100, 8 * kFrame30},
      {"double speed: fifteen frames", 0, Playing(2), 100, 15 * kFrame30},
      {"limited by frames ahead", 0, Playing(1), 3, 3 * kFrame30},
      {"limited by the sequence", 9 * kSecond + 28 * kFrame30, Playing(1), 8, 10 * kSecond},
      {"at the end: one frame on", 10 * kSecond, Playing(1), 8, 10 * kSecond + kFrame30},
      {"limited by the loop end", kSecond - kFrame30, Playing(1, true, 0, kSecond), 8, kSecond},
      {"reverse to zero", 2 * kFrame30, Playing(-1), 8, 0},
      {"reverse to the loop start", 2 * kSecond, Playing(-1, true, 2 * kSecond - kFrame30,
                                                        3 * kSecond),
       8, 2 * kSecond - kFrame30},
      {"speed not a number counts as 1", 0, Playing(std::numeric_limits<double>::quiet_NaN()), 100,
       8 * kFrame30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlaybackReadyTarget(c.start, kFrame30, c.playback, c.framesAhead, 10 * kSecond),
              c.target);
  }
}

// A 10 fps clip in a 30 fps sequence holds each source frame for three sequence frames.
ProgramFramePlan TenFpsPlan(std::int64_t time) {
  ProgramFramePlan plan;
  plan.time = time;
  plan.canvasWidth = plan.outputWidth = 64;
  plan.canvasHeight = plan.outputHeight = 36;
  ProgramLayer layer;
  layer.clip.id = 1;
  layer.clip.timelineStart = 0;
  layer.clip.timelineDuration = kSecond;
  layer.clip.motion.Reset(64, 36);
  layer.media.frameRate = {10, 1};
  layer.sourceTime = time;
  plan.layers.push_back(layer);
  return plan;
}

TEST(PlaybackAheadTest, HoldRangeSpansOneSourceFrameWithinTheClip) {
  const std::int64_t tenth = kSecond / 10;
  const auto range = PlanHoldRange(TenFpsPlan(tenth + kFrame30), kFrame30);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->from, tenth);
  EXPECT_EQ(range->until, 2 * tenth);
  // Read-ahead from there continues at the first sequence frame at or after the range's end.
  const auto next = NextTimePastHold(tenth + 2 * kFrame30, *range, k30, Playing(1), 10 * kSecond);
  EXPECT_EQ(next, 2 * tenth);

  ProgramFramePlan shortClip = TenFpsPlan(kSecond - kFrame30 - 200);
  shortClip.layers.front().clip.timelineDuration = kSecond - kFrame30 - 100;
  const auto last = PlanHoldRange(shortClip, 0);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->until, kSecond - kFrame30 - 100);  // the clip ends there

  ProgramFramePlan titled = TenFpsPlan(0);
  titled.layers.front().isTitle = 1;
  EXPECT_FALSE(PlanHoldRange(titled, 0));
  ProgramFramePlan previewed = TenFpsPlan(0);
  previewed.effectPreview = rhv::project::Effect{};
  EXPECT_FALSE(PlanHoldRange(previewed, 0));
  ProgramFramePlan noRate = TenFpsPlan(0);
  noRate.layers.front().media.frameRate = {0, 1};
  EXPECT_FALSE(PlanHoldRange(noRate, 0));
  // Longer than the minimum asked for.
  EXPECT_FALSE(PlanHoldRange(TenFpsPlan(0), tenth + 1));
}

TEST(PlaybackAheadTest, SteppingPastAHoldStopsAtAWrap) {
  const HoldRange range{0, kSecond};
  EXPECT_FALSE(NextTimePastHold(kFrame30, range, k30, Playing(1, true, 0, kSecond / 2),
                                10 * kSecond));
  EXPECT_EQ(NextTimePastHold(kFrame30, range, k30, Playing(1), 10 * kSecond), kSecond);
}

}  // namespace
}  // namespace rhv::engine
