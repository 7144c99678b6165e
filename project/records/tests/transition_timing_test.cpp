#include "project/records/transition_timing.h"
#include "platform/testing/int64_range.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace rhv::project {
namespace {

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

struct StartCase {
  TransitionAlignment alignment;
  std::int64_t cut;
  std::int64_t duration;
  std::int64_t start;
};

TEST(TransitionTimingTest, StartFollowsAlignment) {
  const StartCase cases[] = {
      {TransitionAlignment::StartAtCut, 100, 11, 100},
      {TransitionAlignment::EndAtCut, 100, 11, 89},
      {TransitionAlignment::Centered, 100, 11, 95},
      {TransitionAlignment::Centered, 100, 5, 98},
      {TransitionAlignment::Centered, 100, -11, 105},  // truncates toward zero
      {static_cast<TransitionAlignment>(9), 100, 10, 95},
      // Sums past the tick range saturate instead of wrapping.
      {TransitionAlignment::EndAtCut, kMin + 5, 10, kMin},
      {TransitionAlignment::EndAtCut, kMax, kMin, kMax},
      {TransitionAlignment::Centered, kMin, kMax, kMin},
  };
  for (const StartCase& c : cases) {
    Transition t;
    t.type = 1;
    t.alignment = c.alignment;
    t.cutPoint = c.cut;
    t.duration = c.duration;
    EXPECT_EQ(TransitionStart(t), c.start) << c.cut << " " << c.duration;
  }
}

struct ProgressCase {
  std::int32_t type;
  std::int64_t duration;
  bool freeze;
  double phase;
  std::int64_t tick;
  double progress;
  double display;
};

TEST(TransitionTimingTest, ProgressAndFreeze) {
  const double nan = std::nan("");
  const ProgressCase cases[] = {
      {0, 10, false, 0.5, 95, 0.5, 0.5},   {0, 10, false, 0.5, 90, 0.0, 0.0},
      {0, 10, false, 0.5, 80, 0.0, 0.0},   {0, 10, false, 0.5, 120, 1.0, 1.0},
      {0, 0, false, 0.5, 0, 1.0, 1.0},     {0, -4, false, 0.5, 0, 1.0, 1.0},
      {0, 10, true, 1.5, 92, 0.2, 1.0},    {0, 10, true, -1.0, 92, 0.2, 0.0},
      {0, 10, true, nan, 92, 0.2, 0.5},    {0, 10, true, INFINITY, 92, 0.2, 0.5},
      {55, 10, true, 0.9, 92, 0.2, 0.2},  // a frozen crossfade still runs
      {56, 10, true, 0.9, 92, 0.2, 0.2},   {0, 10, false, 0.5, kMax, 1.0, 1.0},
      {0, 10, false, 0.5, kMin, 0.0, 0.0},
  };
  for (const ProgressCase& c : cases) {
    Transition t;
    t.type = c.type;
    t.alignment = TransitionAlignment::StartAtCut;
    t.cutPoint = 90;
    t.duration = c.duration;
    t.freeze = c.freeze;
    t.freezePhase = c.phase;
    EXPECT_DOUBLE_EQ(TransitionProgressAt(t, c.tick), c.progress) << c.tick;
    EXPECT_DOUBLE_EQ(TransitionDisplayProgressAt(t, c.tick), c.display) << c.tick;
  }
}

}  // namespace
}  // namespace rhv::project
