#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "project/animation/motion.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

struct PathPoint {
  std::int64_t time;
  double x;
  double y;
};

// Linear position keys on both curves at every point.
Motion MotionThrough(std::initializer_list<PathPoint> points) {
  Motion motion;
  for (const PathPoint& p : points) {
    motion.positionX.SetKeyValue(p.time, p.x, Interpolation::Linear);
    motion.positionY.SetKeyValue(p.time, p.y, Interpolation::Linear);
  }
  return motion;
}

SpatialPositionKey Spatial(std::int64_t time, SpatialInterpolation interpolation, double outX,
                           double outY, double inX, double inY) {
  return SpatialPositionKey{.time = time,
                            .interpolation = interpolation,
                            .outTangentX = outX,
                            .outTangentY = outY,
                            .inTangentX = inX,
                            .inTangentY = inY};
}

void MovePositionKey(Motion& motion, std::int64_t from, std::int64_t to) {
  for (Curve* curve : {&motion.positionX, &motion.positionY}) {
    CurveKey key = *curve->FindKey(from);
    curve->EraseKey(from);
    key.time = to;
    curve->SetKey(key);
  }
}

void ExpectPoint(Point2 actual, double x, double y) {
  EXPECT_NEAR(actual.x, x, 1e-9);
  EXPECT_NEAR(actual.y, y, 1e-9);
}

TEST(SpatialKeysTest, KeyTimesJoinsBothPositionCurves) {
  Motion motion;
  motion.positionX.SetKeyValue(0, 1, Interpolation::Linear);
  motion.positionX.SetKeyValue(100, 1, Interpolation::Linear);
  motion.positionY.SetKeyValue(kMin, 1, Interpolation::Linear);
  motion.positionY.SetKeyValue(100, 1, Interpolation::Linear);
  motion.positionY.SetKeyValue(300, 1, Interpolation::Linear);
  EXPECT_EQ(motion.KeyTimes(), (std::vector<std::int64_t>{kMin, 0, 100, 300}));
  EXPECT_TRUE(Motion{}.KeyTimes().empty());
}

TEST(SpatialKeysTest, SyncCarriesSpatialKeysWithTheirPositionKeys) {
  const SpatialPositionKey a = Spatial(100, SpatialInterpolation::Bezier, 1, 2, 3, 4);
  const SpatialPositionKey b = Spatial(200, SpatialInterpolation::ContinuousBezier, 5, 6, -5, -6);
  Motion motion = MotionThrough({{0, 0, 0}, {100, 10, 0}, {200, 20, 0}, {300, 30, 0}});
  motion.positionSpatial = {a, b};

  // Both keys move by the same offset.
  std::vector<std::int64_t> before = motion.KeyTimes();
  MovePositionKey(motion, 200, 1200);
  MovePositionKey(motion, 100, 1100);
  motion.SyncSpatialKeys(before);
  SpatialPositionKey movedA = a;
  movedA.time = 1100;
  SpatialPositionKey movedB = b;
  movedB.time = 1200;
  EXPECT_EQ(motion.positionSpatial, (CowArray<SpatialPositionKey>{movedA, movedB}));

  // A new position key leaves the path alone.
  before = motion.KeyTimes();
  motion.positionX.SetKeyValue(50, 5, Interpolation::Linear);
  const CowArray<SpatialPositionKey> unchanged = motion.positionSpatial;
  motion.SyncSpatialKeys(before);
  EXPECT_TRUE(motion.positionSpatial.SharesStorageWith(unchanged));

  // A deleted position key takes its spatial key with it, but only once neither curve has it.
  before = motion.KeyTimes();
  motion.positionX.EraseKey(1100);
  motion.SyncSpatialKeys(before);
  EXPECT_EQ(motion.positionSpatial.size(), 2u);
  before = motion.KeyTimes();
  motion.positionY.EraseKey(1100);
  motion.SyncSpatialKeys(before);
  EXPECT_EQ(motion.positionSpatial, (CowArray<SpatialPositionKey>{movedB}));
}

TEST(SpatialKeysTest, ShiftAndRetimeStayInsideTheTickRange) {
  Motion motion;
  motion.positionSpatial = {Spatial(kMax - 1, SpatialInterpolation::Bezier, 1, 0, 0, 0),
                            Spatial(kMax, SpatialInterpolation::Bezier, 2, 0, 0, 0)};
  motion.ShiftSpatialKeys(5);
  ASSERT_EQ(motion.positionSpatial.size(), 1u);
  EXPECT_EQ(motion.positionSpatial[0], Spatial(kMax, SpatialInterpolation::Bezier, 1, 0, 0, 0));

  motion.positionSpatial = {Spatial(kMin, SpatialInterpolation::Bezier, 1, 0, 0, 0),
                            Spatial(3, SpatialInterpolation::AutoBezier, 2, 0, 0, 0)};
  const CowArray<SpatialPositionKey> before = motion.positionSpatial;
  motion.RetimeSpatialKeys(0, 1);
  motion.RetimeSpatialKeys(1, 0);
  EXPECT_TRUE(motion.positionSpatial.SharesStorageWith(before));
  motion.RetimeSpatialKeys(-1, 2);  // reversed: sorted again, tangents untouched
  EXPECT_EQ(motion.positionSpatial,
            (CowArray<SpatialPositionKey>{
                Spatial(-2, SpatialInterpolation::AutoBezier, 2, 0, 0, 0),
                Spatial(4611686018427387904, SpatialInterpolation::Bezier, 1, 0, 0, 0)}));
}

TEST(SpatialPathTest, WithoutTangentsTheClipMovesInStraightLines) {
  Motion motion = MotionThrough({{0, 0, 0}, {100, 300, 0}, {200, 300, 300}, {300, 0, 300}});
  ExpectPoint(motion.PositionAt(50), 150, 0);
  ASSERT_TRUE(motion.SetSpatialInterpolation(200, SpatialInterpolation::Bezier));
  // The first segment has a tangent at neither end; the others bend.
  ExpectPoint(motion.PositionAt(50), 150, 0);
  ExpectPoint(motion.PositionAt(-10), 0, 0);
  ExpectPoint(motion.PositionAt(400), 0, 300);
}

TEST(SpatialPathTest, BezierOnAStraightCornerGivesThirdLengthTangents) {
  Motion motion = MotionThrough({{0, 0, 0}, {100, 300, 0}, {200, 300, 300}});
  ASSERT_TRUE(motion.SetSpatialInterpolation(100, SpatialInterpolation::Bezier));
  EXPECT_EQ(*motion.FindSpatialKey(100),
            Spatial(100, SpatialInterpolation::Bezier, 0, 100, -100, 0));
  // The straight neighbours turn their facing tangents to meet it.
  EXPECT_EQ(*motion.FindSpatialKey(0), Spatial(0, SpatialInterpolation::Linear, 100, 0, 0, 0));
  EXPECT_EQ(*motion.FindSpatialKey(200), Spatial(200, SpatialInterpolation::Linear, 0, 0, 0, -100));
  EXPECT_FALSE(motion.SetSpatialInterpolation(100, SpatialInterpolation::Bezier));

  // Made continuous, the corner rounds off: the in tangent turns opposite the out tangent.
  ASSERT_TRUE(motion.SetSpatialInterpolation(100, SpatialInterpolation::ContinuousBezier));
  EXPECT_EQ(*motion.FindSpatialKey(100),
            Spatial(100, SpatialInterpolation::ContinuousBezier, 0, 100, 0, -100));
  ExpectPoint(motion.PositionAt(50), 187.5, -37.5);

  // Back to linear: every spatial key that says nothing any more goes.
  ASSERT_TRUE(motion.SetSpatialInterpolation(100, SpatialInterpolation::Linear));
  EXPECT_TRUE(motion.positionSpatial.empty());
  ExpectPoint(motion.PositionAt(50), 150, 0);
}

TEST(SpatialPathTest, SetSpatialInterpolationRefusals) {
  Motion motion = MotionThrough({{0, 0, 0}, {100, 300, 0}});
  const Motion before = motion;
  EXPECT_FALSE(motion.SetSpatialInterpolation(100, SpatialInterpolation::Linear));
  EXPECT_FALSE(motion.SetSpatialInterpolation(50, SpatialInterpolation::Bezier));
  EXPECT_FALSE(motion.SetSpatialInterpolation(100, static_cast<SpatialInterpolation>(4)));
  EXPECT_FALSE(motion.SetSpatialInterpolation(100, static_cast<SpatialInterpolation>(-1)));
  EXPECT_EQ(motion, before);
}

TEST(SpatialPathTest, ProgressComesFromTheAxisThatMovesFurther) {
  // X moves linearly, Y holds then jumps: the two curves disagree about the pace.
  Motion motion;
  motion.positionX.SetKeyValue(0, 0, Interpolation::Linear);
  motion.positionX.SetKeyValue(100, 100, Interpolation::Linear);
  motion.positionY.SetKeyValue(0, 0, Interpolation::Hold);
  motion.positionY.SetKeyValue(100, 100, Interpolation::Linear);
  motion.positionSpatial = {Spatial(0, SpatialInterpolation::Bezier, 10, -10, 0, 0)};

  struct Case {
    double aspect;
    Point2 expected;
  };
  const Case cases[] = {
      {1.0, {53.75, 46.25}},  // a tie goes to X: halfway
      {0.5, {53.75, 46.25}},
      {2.0, {0.0, 0.0}},  // X counts half, so Y leads: not started
  };
  for (const Case& c : cases) {
    motion.positionSpatialAspect = c.aspect;
    SCOPED_TRACE(c.aspect);
    ExpectPoint(motion.PositionAt(50), c.expected.x, c.expected.y);
  }

  // Standing still, the segment's share of time is the progress.
  Motion still;
  still.positionX.SetKeyValue(0, 5, Interpolation::Linear);
  still.positionX.SetKeyValue(100, 5, Interpolation::Linear);
  still.positionY = still.positionX;
  still.positionSpatial = {Spatial(0, SpatialInterpolation::Bezier, 10, 0, 0, 0)};
  ExpectPoint(still.PositionAt(50), 8.75, 5);
}

TEST(SpatialPathTest, AutoBezierTangentsFollowTheNeighbours) {
  Motion motion = MotionThrough({{0, 0, 0}, {50, 100, 0}, {100, 100, 100}});
  ASSERT_TRUE(motion.SetSpatialInterpolation(50, SpatialInterpolation::AutoBezier));
  EXPECT_EQ(*motion.FindSpatialKey(50), Spatial(50, SpatialInterpolation::AutoBezier, 0, 0, 0, 0));

  const double third = 100.0 / 3.0 / std::sqrt(2.0);
  const SpatialTangents t = motion.SpatialTangentsAt(50);
  EXPECT_TRUE(t.hasIn && t.hasOut);
  EXPECT_NEAR(t.inX, -third, 1e-9);
  EXPECT_NEAR(t.inY, -third, 1e-9);
  EXPECT_NEAR(t.outX, third, 1e-9);
  EXPECT_NEAR(t.outY, third, 1e-9);

  // At the ends only one side exists.
  const SpatialTangents first = motion.AutoSpatialTangents(0);
  EXPECT_FALSE(first.hasIn);
  EXPECT_NEAR(first.outX, 100.0 / 3.0, 1e-9);
  EXPECT_NEAR(first.outY, 0.0, 1e-9);
  const SpatialTangents last = motion.AutoSpatialTangents(100);
  EXPECT_FALSE(last.hasOut);
  EXPECT_NEAR(last.inY, -100.0 / 3.0, 1e-9);
  EXPECT_EQ(motion.AutoSpatialTangents(75), SpatialTangents{});

  // Distances are measured with X divided by the pixel aspect, then scaled back.
  motion.positionSpatialAspect = 2.0;
  const double length = std::hypot(50.0, 100.0);
  const SpatialTangents wide = motion.AutoSpatialTangents(50);
  EXPECT_NEAR(wide.inX, -50.0 / length * 50.0 / 3.0 * 2.0, 1e-9);
  EXPECT_NEAR(wide.inY, -100.0 / length * 50.0 / 3.0, 1e-9);
  EXPECT_NEAR(wide.outX, 50.0 / length * 100.0 / 3.0 * 2.0, 1e-9);
  EXPECT_NEAR(wide.outY, 100.0 / length * 100.0 / 3.0, 1e-9);
}

TEST(SpatialPathTest, EditingATangentOfAContinuousKeyKeepsTheOtherOpposite) {
  Motion motion = MotionThrough({{0, 0, 0}, {100, 300, 0}, {200, 300, 300}});
  motion.positionSpatial = {Spatial(100, SpatialInterpolation::ContinuousBezier, 0, 100, 0, -100)};

  ASSERT_TRUE(motion.SetSpatialTangent(100, SpatialTangentSide::Out, 30, 40, false));
  EXPECT_EQ(*motion.FindSpatialKey(100),
            Spatial(100, SpatialInterpolation::ContinuousBezier, 30, 40, -60, -80));

  // Breaking the link makes a plain bezier key; the other tangent stays put.
  ASSERT_TRUE(motion.SetSpatialTangent(100, SpatialTangentSide::In, -10, 0, true));
  EXPECT_EQ(*motion.FindSpatialKey(100),
            Spatial(100, SpatialInterpolation::Bezier, 30, 40, -10, 0));

  // Setting what is already there changes nothing and shares the path still.
  const Motion snapshot = motion;
  EXPECT_FALSE(motion.SetSpatialTangent(100, SpatialTangentSide::In, -10, 0, true));
  EXPECT_TRUE(motion.positionSpatial.SharesStorageWith(snapshot.positionSpatial));

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(motion.SetSpatialTangent(100, SpatialTangentSide::Out, nan, 0, false));
  EXPECT_FALSE(motion.SetSpatialTangent(100, SpatialTangentSide::Out, 0, inf, false));
  EXPECT_FALSE(motion.SetSpatialTangent(50, SpatialTangentSide::Out, 1, 1, false));
  EXPECT_FALSE(motion.SetSpatialTangent(0, SpatialTangentSide::Out, 1, 1, false));  // no key
  EXPECT_EQ(motion, snapshot);
}

TEST(SpatialPathTest, EditingAnAutoKeyStartsFromItsComputedTangents) {
  Motion motion = MotionThrough({{0, 0, 0}, {50, 100, 0}, {100, 100, 100}});
  ASSERT_TRUE(motion.SetSpatialInterpolation(50, SpatialInterpolation::AutoBezier));
  const SpatialTangents computed = motion.SpatialTangentsAt(50);
  ASSERT_TRUE(motion.SetSpatialTangent(50, SpatialTangentSide::Out, 0, 10, false));
  const SpatialPositionKey& key = *motion.FindSpatialKey(50);
  EXPECT_EQ(key.interpolation, SpatialInterpolation::ContinuousBezier);
  EXPECT_EQ(key.outTangentX, 0.0);
  EXPECT_EQ(key.outTangentY, 10.0);
  EXPECT_NEAR(key.inTangentX, 0.0, 1e-12);
  EXPECT_NEAR(key.inTangentY, -std::hypot(computed.inX, computed.inY), 1e-9);

  Motion broken = MotionThrough({{0, 0, 0}, {50, 100, 0}, {100, 100, 100}});
  ASSERT_TRUE(broken.SetSpatialInterpolation(50, SpatialInterpolation::AutoBezier));
  ASSERT_TRUE(broken.SetSpatialTangent(50, SpatialTangentSide::Out, 0, 10, true));
  EXPECT_EQ(*broken.FindSpatialKey(50),
            Spatial(50, SpatialInterpolation::Bezier, 0, 10, computed.inX, computed.inY));
}

}  // namespace
}  // namespace rhv::project
