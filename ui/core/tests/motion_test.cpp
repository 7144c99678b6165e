#include "ui/core/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

class MotionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetMotionOverride(0);
    SetAnimationsEnabled(true);
  }
};

TEST_F(MotionTest, TheOverrideDecidesWhetherATargetAnimates) {
  struct Case {
    int32_t override;
    bool system;
    bool runs;
  };
  for (const Case& c : {Case{2, true, false}, Case{1, false, true}, Case{0, false, false},
                        Case{0, true, true}}) {
    SetMotionOverride(c.override);
    SetAnimationsEnabled(c.system);
    MotionValue v;
    v.SetDuration(200);
    v.SetTarget(10);
    EXPECT_EQ(v.running, c.runs) << c.override << c.system;
    EXPECT_EQ(v.current, c.runs ? 0 : 10);
  }
}

TEST_F(MotionTest, ParseMotionSettingIsExact) {
  EXPECT_EQ(ParseMotionSetting("on"), 1);
  EXPECT_EQ(ParseMotionSetting("off"), 2);
  EXPECT_EQ(ParseMotionSetting("On"), 0);
  EXPECT_EQ(ParseMotionSetting(""), 0);
}

TEST_F(MotionTest, ATinyChangeJumps) {
  MotionValue v;
  v.SetDuration(100);
  v.SetTarget(0.0005f);
  EXPECT_FALSE(v.running);
  EXPECT_EQ(v.current, 0.0005f);
}

TEST_F(MotionTest, TimedEaseFollowsTheCubicEaseOutAndClampsSteps) {
  MotionValue v;
  v.SetDuration(200);
  v.SetTarget(100);
  EXPECT_TRUE(v.Advance(0.05));
  EXPECT_NEAR(v.current, 57.8125f, 1e-3);
  EXPECT_TRUE(v.Advance(0.05));
  EXPECT_TRUE(v.Advance(0.05));
  EXPECT_FALSE(v.Advance(0.05));
  EXPECT_EQ(v.current, 100);
  MotionValue w;
  w.SetDuration(200);
  w.SetTarget(100);
  EXPECT_TRUE(w.Advance(0.5));  // counts as 0.1 s
  EXPECT_NEAR(w.elapsed, 100, 1e-3);
  EXPECT_TRUE(w.Advance(-1));  // counts as 0
  EXPECT_NEAR(w.elapsed, 100, 1e-3);
}

TEST_F(MotionTest, SpringHalvesItsDistanceInOneHalfLife) {
  MotionValue v;
  v.SetSpring(100);
  v.SetTarget(1);
  EXPECT_TRUE(v.running);
  EXPECT_TRUE(v.Advance(0.1));
  EXPECT_NEAR(1 - v.current, 0.5, 0.01);
}

TEST_F(MotionTest, SnapStopsAndVelocityFollowsTheMode) {
  MotionValue v;
  v.SetDuration(200);
  v.SetTarget(100);
  EXPECT_NEAR(v.Velocity(), 100 * 3 * 1000.0 / 200, 1e-3);  // p = 0
  v.Snap(40);
  EXPECT_FALSE(v.running);
  EXPECT_FALSE(v.Advance(0.01));
  EXPECT_EQ(v.Velocity(), 0);
  EXPECT_EQ(v.current, 40);
}

class Counter : public MotionTarget {
 public:
  int steps = 0;
  int until = 3;
  std::function<void()> during;
  bool Advance(double) override {
    ++steps;
    if (during) during();
    return steps < until;
  }
};

TEST_F(MotionTest, TargetsLeaveTheListWhenTheyStopAndSkipsHonourStopsInThePass) {
  Counter a, b;
  a.StartAnimating();
  b.StartAnimating();
  a.StartAnimating();  // no double entry
  a.during = [&] { b.StopAnimating(); };
  AdvanceMotions(0.016);
  EXPECT_EQ(a.steps, 1);
  EXPECT_EQ(b.steps, 0);
  EXPECT_EQ(RunningMotionCount(), 1u);
  AdvanceMotions(0.016);
  AdvanceMotions(0.016);
  EXPECT_EQ(a.steps, 3);
  EXPECT_FALSE(a.Registered());
  EXPECT_EQ(RunningMotionCount(), 0u);
  {
    Counter gone;
    gone.StartAnimating();
  }
  AdvanceMotions(0.016);  // a destroyed target is never called
  EXPECT_EQ(RunningMotionCount(), 0u);
}

}  // namespace
}  // namespace crl::ui
