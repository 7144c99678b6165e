#include "project/titles/title_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/time/rational.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

using Times = TitleUnitTimes;

TEST(TitleTimingTest, SpanFollowsEndDurationOrClip) {
  struct Case {
    int64_t begin, end, duration, clipLength;
    std::pair<int64_t, int64_t> span;
  };
  const Case cases[] = {
      {0, 0, 0, 10 * crl::kTicksPerSecond, {0, 10 * crl::kTicksPerSecond}},
      {5 * crl::kTicksPerSecond, 0, 0, 3 * crl::kTicksPerSecond, {5 * crl::kTicksPerSecond, 5 * crl::kTicksPerSecond + 1}},
      {100, 50, 20, 1000, {100, 120}},
      {100, 300, 20, 1000, {100, 300}},
      {100, 100, 0, 0, {100, 101}},
      {-50, -60, 0, -10, {-50, -10}},
      // The span never overflows and always ends after it begins.
      {kMax - 5, 0, kMax, 0, {kMax - 5, kMax}},
      {kMax, 0, 0, kMax, {kMax - 1, kMax}},
      {kMax, 0, 7, 0, {kMax - 1, kMax}},
      {kMin, kMin, 0, kMax, {kMin, kMax}},
      {kMin, kMin, kMin, kMin, {kMin, kMin + 1}},
  };
  for (const Case& c : cases) {
    TitleAnimation animation;
    animation.begin = c.begin;
    animation.end = c.end;
    animation.entranceDuration = c.duration;
    EXPECT_EQ(TitleAnimationRange(animation, c.clipLength), c.span) << c.begin << " " << c.end;
  }
}

TEST(TitleTimingTest, OrdersRankUnitsByTheirTurn) {
  struct Case {
    TitleUnitOrder order;
    size_t count;
    uint32_t seed;
    std::vector<size_t> ranks;
  };
  const Case cases[] = {
      {TitleUnitOrder::Forward, 3, 0, {0, 1, 2}},
      {TitleUnitOrder::Reverse, 3, 0, {2, 1, 0}},
      // CenterOut over four plays 1, 2, 0, 3; EdgesIn over five plays 0, 4, 1, 3, 2.
      {TitleUnitOrder::CenterOut, 4, 0, {2, 0, 1, 3}},
      {TitleUnitOrder::CenterOut, 5, 0, {4, 2, 0, 1, 3}},
      {TitleUnitOrder::EdgesIn, 5, 0, {0, 2, 4, 3, 1}},
      {TitleUnitOrder::EdgesIn, 2, 0, {0, 1}},
      {TitleUnitOrder::Shuffled, 5, 42, {3, 0, 4, 2, 1}},
      {TitleUnitOrder::Shuffled, 6, 0, {0, 3, 2, 5, 4, 1}},
      {TitleUnitOrder::Shuffled, 6, 1, {0, 3, 2, 5, 4, 1}},
      {static_cast<TitleUnitOrder>(12), 3, 0, {0, 1, 2}},
      {TitleUnitOrder::CenterOut, 1, 0, {0}},
      {TitleUnitOrder::Shuffled, 0, 9, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TitleUnitOrderRanks(c.order, c.count, c.seed), c.ranks)
        << static_cast<int>(c.order) << " over " << c.count;
  }
}

TEST(TitleTimingTest, EveryOrderIsAPermutation) {
  for (int order = 0; order <= 4; ++order) {
    for (size_t count : {2u, 7u, 64u, 1001u}) {
      std::vector<size_t> ranks = TitleUnitOrderRanks(static_cast<TitleUnitOrder>(order), count, 7);
      std::sort(ranks.begin(), ranks.end());
      bool permutation = true;
      for (size_t i = 0; i < count; ++i) {
        permutation = permutation && ranks[i] == i;
      }
      EXPECT_TRUE(permutation) << order << " over " << count;
    }
  }
}

TEST(TitleTimingTest, StaggerSpreadsTurnsOverTheSpan) {
  TitleMotion motion;
  EXPECT_EQ(StaggerUnitTimes(3, motion, 0, 1000), (Times{{0, 450}, {275, 725}, {550, 1000}}));
  EXPECT_EQ(StaggerUnitTimes(1, motion, 0, 1000), (Times{{0, 450}}));
  EXPECT_TRUE(StaggerUnitTimes(0, motion, 0, 1000).empty());

  motion.order = TitleUnitOrder::Reverse;
  EXPECT_EQ(StaggerUnitTimes(3, motion, 0, 1000), (Times{{550, 1000}, {275, 725}, {0, 450}}));

  TitleMotion together;
  together.overlap = 0;
  EXPECT_EQ(StaggerUnitTimes(3, together, 0, 1000), (Times{{0, 1000}, {0, 1000}, {0, 1000}}));
  together.overlap = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(StaggerUnitTimes(2, together, 0, 1000), (Times{{0, 1000}, {0, 1000}}));

  TitleMotion instant;
  instant.overlap = 7;
  EXPECT_EQ(StaggerUnitTimes(2, instant, 0, 1000), (Times{{0, 0}, {1000, 1000}}));
}

TEST(TitleTimingTest, StaggerShiftsBySyncOffsetInsideTheSpan) {
  TitleMotion motion;
  motion.syncOffset = 100;
  EXPECT_EQ(StaggerUnitTimes(3, motion, 0, 1000), (Times{{100, 550}, {375, 825}, {650, 1000}}));
  motion.syncOffset = -100;
  EXPECT_EQ(StaggerUnitTimes(3, motion, 0, 1000), (Times{{0, 350}, {175, 625}, {450, 900}}));
  // An empty or reversed span counts as one tick long.
  motion.syncOffset = 0;
  EXPECT_EQ(StaggerUnitTimes(2, motion, 500, 500), (Times{{500, 500}, {500, 500}}));
}

TEST(TitleTimingTest, StaggerSurvivesTheEndsOfTheTickRange) {
  TitleMotion motion;
  const Times whole = StaggerUnitTimes(3, motion, kMin, kMax);
  ASSERT_EQ(whole.size(), 3u);
  EXPECT_EQ(whole[0].first, kMin);
  EXPECT_EQ(whole[2].second, kMax);
  for (const auto& [start, end] : whole) {
    EXPECT_LE(start, end);
  }
  motion.syncOffset = kMax;
  EXPECT_EQ(StaggerUnitTimes(2, motion, kMax - 10, kMax), (Times{{kMax, kMax}, {kMax, kMax}}));
  motion.syncOffset = kMin;
  EXPECT_EQ(StaggerUnitTimes(1, motion, 0, 10), (Times{{0, 0}}));
}

TEST(TitleTimingTest, MarksStartTurnsInRankOrder) {
  TitleMotion motion;
  EXPECT_EQ(MarkUnitTimes(3, motion, {3000, 1000}, 0, 5000),
            (Times{{1000, 3000}, {3000, 5000}, {3000, 5000}}));

  motion.unitDuration = 500;
  motion.syncOffset = -200;
  EXPECT_EQ(MarkUnitTimes(2, motion, {1000, 3000}, 0, 5000), (Times{{800, 1300}, {2800, 3300}}));

  motion.unitDuration = 0;
  motion.syncOffset = 0;
  motion.order = TitleUnitOrder::Reverse;
  EXPECT_EQ(MarkUnitTimes(2, motion, {1000, 3000}, 0, 5000), (Times{{3000, 5000}, {1000, 3000}}));

  // Marks outside the span are held inside it.
  motion.order = TitleUnitOrder::Forward;
  EXPECT_EQ(MarkUnitTimes(2, motion, {-100, 9000}, 0, 5000), (Times{{0, 5000}, {5000, 5000}}));
}

TEST(TitleTimingTest, MarksWithoutMarksStagger) {
  TitleMotion motion;
  EXPECT_EQ(MarkUnitTimes(3, motion, {}, 0, 1000), StaggerUnitTimes(3, motion, 0, 1000));
}

TEST(TitleTimingTest, MarksSaturateAtTheEndsOfTheTickRange) {
  TitleMotion motion;
  motion.syncOffset = kMax;
  motion.unitDuration = kMax;
  EXPECT_EQ(MarkUnitTimes(1, motion, {kMax}, 0, kMax), (Times{{kMax, kMax}}));
  motion.syncOffset = kMin;
  motion.unitDuration = 0;
  EXPECT_EQ(MarkUnitTimes(2, motion, {kMin, kMin + 1}, kMin, 0), (Times{{kMin, kMin}, {kMin, 0}}));
}

}  // namespace
}  // namespace rhv::project
