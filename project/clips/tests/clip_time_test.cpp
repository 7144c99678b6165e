#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "project/clips/clip.h"
#include "project/clips/tests/clip_fixture.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using testing::kSecond;
using testing::MakeClip;

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

TEST(ClipTimeTest, SpeedConversions) {
  const struct {
    crl::Rational rate;
    std::int64_t in;
    std::int64_t source;    // SourceDurationOf(in)
    std::int64_t timeline;  // TimelineDurationOf(in)
  } cases[] = {
      {{1, 1}, 100, 100, 100},    {{2, 1}, 100, 200, 50},
      {{2, 3}, 5, 3, 8},     // 10/3 → 3; 15/2 = 7.5 → 8
      {{2, 3}, -5, -3, -8},  // halves away from zero below zero too
      {{0, 1}, 77, 77, 77},  // a zero part converts nothing
      {{3, 0}, 77, 77, 77},       {{-2, 1}, 100, -200, -50},
      {{kMax, 1}, 2, kMax, 0},  // saturates rather than wrapping
      {{kMax, 1}, -2, kMin, 0},   {{1, kMax}, kMax, 1, kMax},
      {{kMin, 1}, kMin, kMax, 1},
  };
  for (const auto& c : cases) {
    const Clip clip = MakeClip(0, 10, 0, 10, c.rate);
    EXPECT_EQ(clip.SourceDurationOf(c.in), c.source) << c.rate.num << "/" << c.rate.den;
    EXPECT_EQ(clip.TimelineDurationOf(c.in), c.timeline) << c.rate.num << "/" << c.rate.den;
  }
}

TEST(ClipTimeTest, SourceTimeAtMapsAndClamps) {
  const Clip forward = MakeClip(100, 200, 1000, 100);
  const Clip reversed = MakeClip(100, 200, 1000, 100, {1, 1}, true);
  const Clip doubled = MakeClip(0, 10 * kSecond, 0, 5 * kSecond, {2, 1});
  Clip frozen = forward;
  frozen.freezeFrame = true;
  frozen.freezeSourceTick = -4;
  const Clip empty = MakeClip(100, 200, 1000, 0);
  const Clip emptyRange = MakeClip(200, 200, 1000, 100);
  const struct {
    const Clip& clip;
    std::int64_t at;
    std::int64_t source;
  } cases[] = {
      {forward, 1000, 100}, {forward, 1050, 150},  {forward, 0, 100},
      {forward, 5000, 199}, {reversed, 1000, 199}, {reversed, 1099, 100},
      {reversed, 0, 199},   {reversed, 5000, 100}, {doubled, kSecond, 2 * kSecond},
      {frozen, 1050, 0},    {empty, 1050, 100},    {emptyRange, 1050, 200},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.clip.SourceTimeAt(c.at), c.source) << c.at;
  }
}

TEST(ClipTimeTest, PingPongLoopPlaysBackAndHoldsTheLastLoopsEnd) {
  Clip clip = MakeClip(0, 30, 0, 30);
  clip.animatedImage = {0, 10, 2, true};
  std::vector<std::int64_t> shown;
  for (std::int64_t t = 0; t < 30; ++t)
    shown.push_back(clip.SourceTimeAt(t));
  const std::vector<std::int64_t> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 8, 7, 6, 5,
                                              4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(shown, expected);

  // reverse turns each loop around instead of the whole range.
  clip.speed.reverse = true;
  EXPECT_EQ(clip.SourceTimeAt(0), 9);
  EXPECT_EQ(clip.SourceTimeAt(10), 0);
  EXPECT_EQ(clip.SourceTimeAt(25), 9);
}

TEST(ClipTimeTest, ExtremePositionsStayInsideTheTickRange) {
  // Each clip's sums pass the 64-bit range somewhere; the sanitizer catches any wrap.
  Clip wideTimeline = MakeClip(kMin, kMax, kMin, kMax);
  EXPECT_EQ(wideTimeline.SourceTimeAt(kMax), -2);
  EXPECT_EQ(wideTimeline.SourceTimeAt(kMin), kMin);

  Clip atTheEnd = MakeClip(0, 100, kMax - 5, kMax);
  EXPECT_EQ(atTheEnd.SourceTimeAt(kMax), 5);
  EXPECT_EQ(atTheEnd.SourceTimeAt(kMin), 0);

  Clip fast = MakeClip(kMax - 10, kMax, 0, kMax, {kMax, 1}, true);
  EXPECT_EQ(fast.SourceTimeAt(kMax), kMax - 10);

  Clip looping = MakeClip(0, kMax, 0, kMax);
  looping.animatedImage = {kMax - 3, kMax, INT32_MAX, true};
  EXPECT_EQ(looping.SourceTimeAt(0), kMax - 3);
  EXPECT_EQ(looping.SourceTimeAt(kMax), kMax - 1);
  looping.speed.reverse = true;
  EXPECT_EQ(looping.SourceTimeAt(0), kMax);  // the loop's last tick lies past the range
  looping.animatedImage.cycleStart = kMin;
  EXPECT_EQ(looping.SourceTimeAt(kMax), kMin);
}

TEST(ClipTimeTest, TimelineTimeOfSourceTreatsPositionsAsEdges) {
  const Clip forward = MakeClip(100, 200, 1000, 100);
  const Clip reversed = MakeClip(100, 200, 1000, 100, {1, 1}, true);
  const Clip doubled = MakeClip(0, 200, 1000, 100, {2, 1});
  const Clip extreme = MakeClip(kMin, kMax, kMax, 1);
  const struct {
    const Clip& clip;
    std::int64_t source;
    std::int64_t timeline;
  } cases[] = {
      {forward, 150, 1050},  {forward, 0, 1000},    {forward, 900, 1100},
      {reversed, 200, 1000}, {reversed, 100, 1100}, {reversed, 199, 1001},
      {doubled, 100, 1050},  {extreme, kMax, kMax}, {extreme, kMin, kMax},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.clip.TimelineTimeOfSource(c.source), c.timeline) << c.source;
  }
}

TEST(ClipTimeTest, TimelineRangeOfSourceIsOrderedAndUnclamped) {
  const Clip reversed = MakeClip(100, 200, 1000, 100, {1, 1}, true);
  EXPECT_EQ(reversed.TimelineRangeOfSource(120, 180),
            (std::pair<std::int64_t, std::int64_t>{1020, 1080}));
  EXPECT_EQ(reversed.TimelineRangeOfSource(0, 300),
            (std::pair<std::int64_t, std::int64_t>{900, 1200}));
  const Clip extreme = MakeClip(kMax, kMax, kMin, 1);
  EXPECT_EQ(extreme.TimelineRangeOfSource(kMin, kMax), std::make_pair(kMin, kMin));
}

TEST(ClipTimeTest, Handles) {
  Clip forward = MakeClip(100, 200, 0, 50, {2, 1});
  Clip reversed = MakeClip(100, 200, 0, 50, {2, 1}, true);
  Clip loopedReverse = reversed;
  loopedReverse.animatedImage.cycleDuration = 10;  // loops play forwards through the range
  const Clip negative = MakeClip(kMin, kMin + 1, 0, 1, {1, 1}, true);
  const struct {
    const Clip& clip;
    std::int64_t media;
    std::int64_t head;
    std::int64_t tail;
  } cases[] = {
      {forward, 300, 50, 50},
      {forward, 0, 50, kNoHandle},
      {forward, 150, 50, 0},
      {reversed, 300, 50, 50},
      {reversed, 0, kNoHandle, 50},
      {reversed, -5, kNoHandle, 50},
      {loopedReverse, 0, 50, kNoHandle},
      {negative, kMax, kMax, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.clip.HeadHandle(c.media), c.head) << c.media;
    EXPECT_EQ(c.clip.TailHandle(c.media), c.tail) << c.media;
  }
}

TEST(ClipTimeTest, SplitSourceRanges) {
  const Clip forward = MakeClip(100, 200, 0, 50, {2, 1});
  const Clip reversed = MakeClip(100, 200, 0, 50, {2, 1}, true);
  const Clip widest = MakeClip(kMin, kMax, 0, kMax);
  const struct {
    const Clip& clip;
    std::int64_t offset;
    SplitSourceRange expected;
  } cases[] = {
      {forward, 10, {100, 120, 120, 200}},  {forward, 500, {100, 200, 200, 200}},
      {forward, -3, {100, 100, 100, 200}},  {reversed, 10, {180, 200, 100, 180}},
      {widest, kMax, {kMin, -1, -1, kMax}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.clip.SplitSourceRanges(c.offset), c.expected) << c.offset;
  }
}

}  // namespace
}  // namespace rhv::project
