#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "project/animation/curve.h"
#include "project/animation/tests/curve_fixture.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using curve_fixture::Key;
using curve_fixture::Keyed;

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

std::vector<std::int64_t> Times(const Curve& curve) {
  std::vector<std::int64_t> times;
  for (const CurveKey& key : curve.keys)
    times.push_back(key.time);
  return times;
}

TEST(CurveShiftTest, CanShiftKeysRefusesCollisionsAndLeavingTheTickRange) {
  const Curve curve =
      Keyed({Key(kMin + 5, 0), Key(0, 0), Key(10, 0), Key(20, 0), Key(kMax - 5, 0)});
  struct Case {
    const char* name;
    std::vector<std::int64_t> times;
    std::int64_t offset;
    bool moving;
    bool copying;
  };
  const Case cases[] = {
      {"no keys listed", {}, 5, false, false},
      {"a listed time without a key", {5}, 1, false, false},
      {"into free space", {10}, 5, true, true},
      {"onto a key that stays", {10}, 10, false, false},
      {"adjacent keys by their distance", {10, 20}, 10, true, false},
      {"a listed key onto one that stays", {0, 10}, 10, false, false},
      {"zero offset", {10}, 0, true, false},
      {"past the largest tick", {kMax - 5}, 6, false, false},
      {"up to the largest tick", {kMax - 5}, 5, true, true},
      {"past the smallest tick", {kMin + 5}, -6, false, false},
      {"down to the smallest tick", {kMin + 5}, -5, true, true},
      {"the whole negative range", {0}, kMin, true, true},
      {"the whole positive range", {0}, kMax, true, true},
      {"beyond the negative range", {kMin + 5}, kMin, false, false},
      {"beyond the positive range", {20}, kMax, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(curve.CanShiftKeys(c.times, c.offset, false), c.moving) << c.name;
    EXPECT_EQ(curve.CanShiftKeys(c.times, c.offset, true), c.copying) << c.name;
  }
}

TEST(CurveShiftTest, ShiftKeysSaturatesAndKeepsTheFirstOfKeysThatMeet) {
  Curve curve = Keyed({Key(0, 1, Interpolation::Hold), Key(10, 2, Interpolation::Bezier)});
  curve.ShiftKeys(-100);
  EXPECT_EQ(curve, Keyed({Key(-100, 1, Interpolation::Hold), Key(-90, 2, Interpolation::Bezier)}));

  Curve top = Keyed({Key(5, 0), Key(kMax - 1, 1), Key(kMax, 2)});
  top.ShiftKeys(kMax);
  EXPECT_EQ(top, Keyed({Key(kMax, 0)}));

  Curve bottom = Keyed({Key(kMin, 1), Key(kMin + 1, 2), Key(kMin + 3, 3)});
  bottom.ShiftKeys(-2);
  EXPECT_EQ(bottom, Keyed({Key(kMin, 1), Key(kMin + 1, 3)}));
}

TEST(CurveRetimeTest, ScalesTimesWithRoundingAndSaturation) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> times;
    std::int64_t numerator;
    std::int64_t denominator;
    std::vector<std::int64_t> expected;
  };
  const Case cases[] = {
      {"halves round away from zero", {-3, 1, 3, kMax}, 1, 2, {-2, 1, 2, 4611686018427387904}},
      {"double speed saturates", {-(kMax / 2) - 2, 7, kMax / 2 + 2}, 2, 1, {kMin, 14, kMax}},
      {"zero numerator", {1, 2}, 0, 5, {1, 2}},
      {"zero denominator", {1, 2}, 5, 0, {1, 2}},
      {"two negatives make a positive", {10, 20}, -1, -2, {5, 10}},
      {"keys meeting keep the first", {0, 1, 8}, 1, 4, {0, 2}},
      {"the extremes", {kMin, kMax}, kMax, kMax, {kMin, kMax}},
  };
  for (const Case& c : cases) {
    Curve curve;
    for (std::size_t i = 0; i < c.times.size(); ++i) {
      curve.SetKey(Key(c.times[i], static_cast<double>(i)));
    }
    curve.RetimeKeys(c.numerator, c.denominator);
    EXPECT_EQ(Times(curve), c.expected) << c.name;
  }

  Curve meeting = Keyed({Key(0, 10), Key(1, 20)});
  meeting.RetimeKeys(1, 4);
  EXPECT_EQ(meeting, Keyed({Key(0, 10)}));
}

TEST(CurveRetimeTest, NegativeRatioReversesSegmentsHandlesAndSteps) {
  CurveKey b = Key(10, 2.0, Interpolation::Linear);
  b.outHandleX = 0.1;
  b.outHandleY = 0.2;
  b.inHandleX = 0.3;
  b.inHandleY = 0.4;
  Curve curve = Keyed({Key(0, 1.0, Interpolation::Hold), b});
  curve.RetimeKeys(1, -1);

  CurveKey reversedB = Key(-10, 2.0, Interpolation::Hold);
  reversedB.outHandleX = 0.3;
  reversedB.outHandleY = 0.4;
  reversedB.inHandleX = 0.1;
  reversedB.inHandleY = 0.2;
  CurveKey step = reversedB;
  step.time = -9;
  step.value = 1.0;
  EXPECT_EQ(curve, Keyed({reversedB, step, Key(0, 1.0, Interpolation::Linear)}));
  // B for one tick, then A up to where A now sits.
  EXPECT_EQ(curve.ValueAt(-10), 2.0);
  EXPECT_EQ(curve.ValueAt(-9), 1.0);
  EXPECT_EQ(curve.ValueAt(-1), 1.0);

  // A step that is only one tick long needs no extra key.
  Curve tight = Keyed({Key(0, 1.0, Interpolation::Hold), Key(1, 2.0)});
  tight.RetimeKeys(-1, 1);
  EXPECT_EQ(Times(tight), (std::vector<std::int64_t>{-1, 0}));
}

TEST(CurveRetimeTest, ReversingAcrossTheWholeTickRangeStaysInRange) {
  Curve curve = Keyed({Key(kMin, 1.0, Interpolation::Hold), Key(kMax, 2.0, Interpolation::Linear)});
  curve.RetimeKeys(-1, 1);
  // kMin × −1 saturates at kMax; kMax × −1 is kMin + 1.
  EXPECT_EQ(Times(curve), (std::vector<std::int64_t>{kMin + 1, kMin + 2, kMax}));
  EXPECT_EQ(curve.ValueAt(kMin + 1), 2.0);
  EXPECT_EQ(curve.ValueAt(0), 1.0);
}

}  // namespace
}  // namespace rhv::project
