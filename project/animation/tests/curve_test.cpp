#include "project/animation/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/time/rational.h"
#include "project/animation/tests/curve_fixture.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using curve_fixture::Key;
using curve_fixture::Keyed;

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(CurveEvaluationTest, UnkeyedAndSingleKeyCurvesAreFlatEverywhere) {
  const Curve constant(7.5);
  const Curve single = Keyed({Key(100, 3.0, Interpolation::Bezier)});
  for (const std::int64_t t : {kMin, std::int64_t{-1}, std::int64_t{0}, std::int64_t{100}, kMax}) {
    EXPECT_EQ(constant.ValueAt(t), 7.5) << t;
    EXPECT_EQ(constant.SlopeAt(t), 0.0) << t;
    EXPECT_EQ(single.ValueAt(t), 3.0) << t;
    EXPECT_EQ(single.SlopeAt(t), 0.0) << t;
  }
}

TEST(CurveEvaluationTest, SegmentsFollowTheirLeftKey) {
  const Curve curve =
      Keyed({Key(0, 10, Interpolation::Hold), Key(100, 20, Interpolation::Linear),
             Key(200, 40, Interpolation::Bezier), Key(300, 0, Interpolation::Hold),
             Key(400, 5, static_cast<Interpolation>(7)), Key(500, 9, Interpolation::Linear)});
  struct Case {
    std::int64_t time;
    double value;
  };
  const Case cases[] = {
      {kMin, 10}, {-1, 10},  {0, 10},   {99, 10},   // hold up to the tick before the next key
      {100, 20},  {150, 30}, {175, 35}, {200, 40},  // a key shows its own value
      {300, 0},   {399, 0},  {400, 5},  {450, 5},   // an unknown number holds
      {499, 5},   {500, 9},  {kMax, 9},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(curve.ValueAt(c.time), c.value) << c.time;
}

TEST(CurveEvaluationTest, DefaultBezierHandlesEaseInAndOut) {
  const Curve curve =
      Keyed({Key(0, 10, Interpolation::Bezier), Key(crl::kTicksPerSecond, 30, Interpolation::Linear)});
  EXPECT_NEAR(curve.ValueAt(crl::kTicksPerSecond / 2), 20.0, 1e-6);
  EXPECT_LT(curve.ValueAt(crl::kTicksPerSecond / 10), 10.0 + 0.1 * 20.0);  // slower than linear at the start
  EXPECT_GT(curve.ValueAt(crl::kTicksPerSecond * 9 / 10), 10.0 + 0.9 * 20.0);
  // 20 per second on average, nearly flat at both ends, steeper than average in the middle.
  EXPECT_NEAR(curve.SlopeAt(0), 0.0, 1e-3);
  EXPECT_NEAR(curve.SlopeAt(crl::kTicksPerSecond), 0.0, 1e-3);
  EXPECT_GT(curve.SlopeAt(crl::kTicksPerSecond / 2), 20.0);
}

TEST(CurveEvaluationTest, HandleXIsClampedAndHandleYOvershoots) {
  Curve wide = Keyed({Key(0, 0, Interpolation::Bezier), Key(1000, 100, Interpolation::Linear)});
  wide.keys.Edit()[0].outHandleX = 5.0;
  wide.keys.Edit()[1].inHandleX = -3.0;
  Curve clamped = wide;
  clamped.keys.Edit()[0].outHandleX = 1.0;
  clamped.keys.Edit()[1].inHandleX = 0.0;
  EXPECT_EQ(wide.keys[0].outHandleX, 5.0);  // stored as given
  for (const std::int64_t t : {100, 250, 500, 900}) {
    EXPECT_EQ(wide.ValueAt(t), clamped.ValueAt(t)) << t;
    EXPECT_EQ(wide.SlopeAt(t), clamped.SlopeAt(t)) << t;
  }

  Curve overshoot =
      Keyed({Key(0, 0, Interpolation::Bezier), Key(1000, 100, Interpolation::Linear)});
  overshoot.keys.Edit()[1].inHandleY = -0.8;  // second control point at y = 1.8
  double highest = 0.0;
  for (std::int64_t t = 0; t <= 1000; t += 10)
    highest = std::max(highest, overshoot.ValueAt(t));
  EXPECT_GT(highest, 100.0);
  EXPECT_EQ(overshoot.ValueAt(1000), 100.0);
}

TEST(CurveEvaluationTest, LinearSlopeIsValueChangePerSecond) {
  const Curve curve =
      Keyed({Key(0, 0, Interpolation::Linear), Key(2 * crl::kTicksPerSecond, 10, Interpolation::Hold),
             Key(3 * crl::kTicksPerSecond, 20, Interpolation::Linear)});
  EXPECT_DOUBLE_EQ(curve.SlopeAt(0), 5.0);
  EXPECT_DOUBLE_EQ(curve.SlopeAt(crl::kTicksPerSecond), 5.0);
  EXPECT_EQ(curve.SlopeAt(2 * crl::kTicksPerSecond + 1), 0.0);  // hold
  EXPECT_EQ(curve.SlopeAt(3 * crl::kTicksPerSecond), 0.0);      // the last segment is a hold
  EXPECT_EQ(curve.SlopeAt(-1), 0.0);
  EXPECT_EQ(curve.SlopeAt(3 * crl::kTicksPerSecond + 1), 0.0);

  const Curve unknown =
      Keyed({Key(0, 0, static_cast<Interpolation>(9)), Key(crl::kTicksPerSecond, 10, Interpolation::Linear)});
  EXPECT_EQ(unknown.ValueAt(crl::kTicksPerSecond / 2), 0.0);
  EXPECT_EQ(unknown.SlopeAt(crl::kTicksPerSecond / 2), 0.0);  // it evaluates as a hold, so it has no slope
}

TEST(CurveEvaluationTest, KeysAtTheEndsOfTheTickRangeEvaluateWithoutOverflow) {
  const Curve linear =
      Keyed({Key(kMin, 0, Interpolation::Linear), Key(kMax, 1, Interpolation::Linear)});
  EXPECT_EQ(linear.ValueAt(kMin), 0.0);
  EXPECT_EQ(linear.ValueAt(kMax), 1.0);
  EXPECT_NEAR(linear.ValueAt(0), 0.5, 1e-12);
  EXPECT_NEAR(linear.ValueAt(kMax - 1), 1.0, 1e-12);
  const double spanSeconds = 18446744073709551615.0 / static_cast<double>(crl::kTicksPerSecond);
  EXPECT_DOUBLE_EQ(linear.SlopeAt(0), 1.0 / spanSeconds);
  EXPECT_DOUBLE_EQ(linear.SlopeAt(kMax), 1.0 / spanSeconds);

  const Curve bezier =
      Keyed({Key(kMin, 0, Interpolation::Bezier), Key(kMax, 1, Interpolation::Linear)});
  EXPECT_NEAR(bezier.ValueAt(0), 0.5, 1e-6);
  EXPECT_TRUE(std::isfinite(bezier.SlopeAt(kMin + 1)));
}

TEST(CurveEvaluationTest, NonFiniteValuesAndHandlesStayWellDefined) {
  // Infinite X handles clamp like any other out-of-range handle.
  Curve infinite = Keyed({Key(0, 0, Interpolation::Bezier), Key(1000, 10, Interpolation::Linear)});
  infinite.keys.Edit()[0].outHandleX = kInf;
  infinite.keys.Edit()[1].inHandleX = -kInf;
  Curve ones = infinite;
  ones.keys.Edit()[0].outHandleX = 1.0;
  ones.keys.Edit()[1].inHandleX = 0.0;  // 1 − in clamps to the same 1 as 1 − (−inf)
  EXPECT_EQ(infinite.ValueAt(300), ones.ValueAt(300));

  // A NaN handle never hangs the solve and leaves the keys themselves exact.
  Curve nanHandle = Keyed({Key(0, 0, Interpolation::Bezier), Key(1000, 10, Interpolation::Linear)});
  nanHandle.keys.Edit()[0].outHandleX = kNaN;
  nanHandle.keys.Edit()[0].outHandleY = kNaN;
  EXPECT_EQ(nanHandle.ValueAt(0), 0.0);
  EXPECT_EQ(nanHandle.ValueAt(1000), 10.0);
  (void)nanHandle.ValueAt(500);
  (void)nanHandle.SlopeAt(500);

  const Curve nanValue =
      Keyed({Key(0, kNaN, Interpolation::Linear), Key(1000, kInf, Interpolation::Linear)});
  EXPECT_TRUE(std::isnan(nanValue.ValueAt(500)));
  EXPECT_TRUE(std::isinf(nanValue.ValueAt(2000)));
  (void)nanValue.SlopeAt(500);
}

TEST(CurveEditTest, SetKeyKeepsKeysSortedAndReplacesEqualTimes) {
  Curve curve;
  EXPECT_EQ(curve.SetKey(Key(50, 1, Interpolation::Hold)), 0u);
  EXPECT_EQ(curve.SetKey(Key(10, 2, Interpolation::Hold)), 0u);
  EXPECT_EQ(curve.SetKey(Key(90, 3, Interpolation::Hold)), 2u);
  CurveKey replacement = Key(50, 4, Interpolation::Bezier);
  replacement.outHandleY = 0.7;
  EXPECT_EQ(curve.SetKey(replacement), 1u);
  ASSERT_EQ(curve.keys.size(), 3u);
  EXPECT_EQ(curve.keys[0].time, 10);
  EXPECT_EQ(curve.keys[1], replacement);  // replaced whole
  EXPECT_EQ(curve.keys[2].time, 90);

  EXPECT_EQ(curve.SetKeyValue(kMin, 5, Interpolation::Bezier), 0u);
  EXPECT_EQ(curve.keys[0].outHandleX, kDefaultHandleX);
  EXPECT_EQ(curve.keys[0].inHandleX, kDefaultHandleX);
  EXPECT_EQ(curve.keys[0].outHandleY, 0.0);
  EXPECT_EQ(curve.FindKey(50)->value, 4.0);
  EXPECT_EQ(curve.FindKey(51), nullptr);
}

TEST(CurveEditTest, SetValueAtKeepsAnExistingKeysShape) {
  Curve curve(3.0);
  curve.SetValueAt(100, 1.0);  // the first key of an unkeyed curve
  ASSERT_EQ(curve.keys.size(), 1u);
  EXPECT_EQ(curve.keys[0].interpolation, Interpolation::Linear);

  CurveKey shaped = Key(200, 2.0, Interpolation::Bezier);
  shaped.outHandleX = 0.1;
  curve.SetKey(shaped);
  curve.SetValueAt(200, 9.0);
  shaped.value = 9.0;
  EXPECT_EQ(*curve.FindKey(200), shaped);

  curve.SetValueAt(150, 4.0);
  EXPECT_EQ(*curve.FindKey(150), Key(150, 4.0, Interpolation::Linear));
}

TEST(CurveEditTest, EnsureKeyedAndMakeConstantAtOnlyActOnTheOtherKind) {
  Curve keyed = Keyed({Key(0, 1, Interpolation::Linear), Key(100, 3, Interpolation::Linear)});
  const Curve before = keyed;
  keyed.EnsureKeyed(50);
  EXPECT_EQ(keyed, before);
  keyed.MakeConstantAt(50);
  EXPECT_TRUE(keyed.keys.empty());
  EXPECT_EQ(keyed.constant, 2.0);

  Curve constant(6.0);
  constant.MakeConstantAt(10);
  EXPECT_EQ(constant, Curve(6.0));
  constant.EnsureKeyed(10);
  ASSERT_EQ(constant.keys.size(), 1u);
  EXPECT_EQ(constant.keys[0], Key(10, 6.0, Interpolation::Linear));
}

TEST(CurveEditTest, RemoveKeyKeepsTheLastValueButEraseKeyDoesNot) {
  Curve removed(1.0);
  removed.SetKeyValue(40, 8.0, Interpolation::Hold);
  Curve erased = removed;
  EXPECT_FALSE(removed.RemoveKey(41));
  EXPECT_FALSE(erased.EraseKey(41));
  EXPECT_TRUE(removed.RemoveKey(40));
  EXPECT_TRUE(erased.EraseKey(40));
  EXPECT_EQ(removed, Curve(8.0));
  EXPECT_EQ(erased, Curve(1.0));

  Curve two = Keyed({Key(0, 1, Interpolation::Linear), Key(10, 2, Interpolation::Linear)});
  two.constant = 5.0;
  EXPECT_TRUE(two.RemoveKey(0));
  EXPECT_EQ(two.constant, 5.0);  // a key is still left
  EXPECT_EQ(two.keys.size(), 1u);
}

TEST(CurveEditTest, ScaleValuesLeavesHandlesAlone) {
  Curve curve = Keyed({Key(0, 2, Interpolation::Bezier), Key(10, -4, Interpolation::Linear)});
  curve.constant = 3.0;
  curve.ScaleValues(0.5);
  EXPECT_EQ(curve.constant, 1.5);
  EXPECT_EQ(curve.keys[0].value, 1.0);
  EXPECT_EQ(curve.keys[1].value, -2.0);
  EXPECT_EQ(curve.keys[0].outHandleX, kDefaultHandleX);
}

TEST(CurveEqualityTest, ComparesWhatEvaluationSees) {
  const Curve keyed = Keyed({Key(0, 1, Interpolation::Linear), Key(10, 2, Interpolation::Bezier)});
  Curve otherConstant = keyed;
  otherConstant.constant = 99.0;
  Curve otherHandle = keyed;
  otherHandle.keys.Edit()[0].inHandleY = 0.5;  // stored and compared, though it shapes nothing
  Curve otherInterpolation = keyed;
  otherInterpolation.keys.Edit()[1].interpolation = Interpolation::Hold;
  Curve nanKey = keyed;
  nanKey.keys.Edit()[0].value = kNaN;

  struct Case {
    const char* name;
    Curve a;
    Curve b;
    bool equal;
  };
  const Case cases[] = {
      {"same constants", Curve(2.0), Curve(2.0), true},
      {"different constants", Curve(2.0), Curve(3.0), false},
      {"NaN constant", Curve(kNaN), Curve(kNaN), false},
      {"keyed with different constants", keyed, otherConstant, true},
      {"keyed and unkeyed", keyed, Curve(keyed.constant), false},
      {"handle", keyed, otherHandle, false},
      {"interpolation", keyed, otherInterpolation, false},
      {"NaN key value, shared keys", nanKey, nanKey, false},
      {"fewer keys", keyed, Keyed({Key(0, 1, Interpolation::Linear)}), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.a == c.b, c.equal) << c.name;
}

TEST(CurveCopyTest, CopiesShareKeysUntilOneChanges) {
  Curve original = Keyed({Key(0, 1, Interpolation::Linear), Key(10, 2, Interpolation::Linear)});
  const Curve snapshot = original;
  EXPECT_TRUE(snapshot.keys.SharesStorageWith(original.keys));

  // Reading never detaches; every change does, and the snapshot keeps its own keys.
  (void)original.ValueAt(5);
  EXPECT_TRUE(snapshot.keys.SharesStorageWith(original.keys));
  original.SetValueAt(10, 7.0);
  EXPECT_FALSE(snapshot.keys.SharesStorageWith(original.keys));
  EXPECT_EQ(snapshot.keys[1].value, 2.0);
  EXPECT_EQ(original.keys[1].value, 7.0);

  Curve copy = snapshot;
  copy.ShiftKeys(5);
  copy = snapshot;
  copy.RetimeKeys(2, 1);
  copy = snapshot;
  copy.ScaleValues(3.0);
  copy = snapshot;
  EXPECT_TRUE(copy.EraseKey(0));
  copy = snapshot;
  copy.MakeConstantAt(0);
  copy = snapshot;
  copy.SetConstant(5.0);
  EXPECT_EQ(copy, Curve(5.0));
  EXPECT_EQ(snapshot, Keyed({Key(0, 1, Interpolation::Linear), Key(10, 2, Interpolation::Linear)}));
}

}  // namespace
}  // namespace rhv::project
