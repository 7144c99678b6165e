#include "graphics/shapes/stroke_primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace rhv::gfx {
namespace {

StrokeStyle Style(double halfWidth, std::int32_t join = 0, std::int32_t cap = 0,
                  double miterLimit = 4.0, bool closed = false) {
  StrokeStyle style;
  style.halfWidth = halfWidth;
  style.join = join;
  style.cap = cap;
  style.miterLimit = miterLimit;
  style.closed = closed;
  return style;
}

std::vector<std::int32_t> Kinds(const std::vector<ShapePoint>& points, const StrokeStyle& style) {
  std::vector<StrokePrimitive> primitives;
  BuildStrokePrimitives(points, style, primitives);
  std::vector<std::int32_t> kinds;
  for (const StrokePrimitive& p : primitives)
    kinds.push_back(p.kind);
  return kinds;
}

constexpr std::int32_t S = StrokePrimitive::kSegment;
constexpr std::int32_t T = StrokePrimitive::kTriangle;
constexpr std::int32_t D = StrokePrimitive::kDisk;

TEST(StrokePrimitivesTest, DecompositionFollowsJoinsAndCaps) {
  const std::vector<ShapePoint> corner = {{0, 0}, {10, 0}, {10, 10}};
  struct Case {
    const char* what;
    std::vector<ShapePoint> points;
    StrokeStyle style;
    std::vector<std::int32_t> kinds;
  };
  const std::vector<Case> cases = {
      {"one point", {{1, 1}}, Style(2), {}},
      {"half width 0", corner, Style(0), {}},
      {"butt line", {{0, 0}, {10, 0}}, Style(1), {S}},
      {"round caps", {{0, 0}, {10, 0}}, Style(1, 0, 1), {S, D, D}},
      {"square caps", {{0, 0}, {10, 0}}, Style(1, 0, 2), {S, S, S}},
      {"bevel join", corner, Style(1, 2), {S, S, T}},
      {"round join", corner, Style(1, 1), {S, S, T, D}},
      {"miter within the limit", corner, Style(1, 0, 0, 2), {S, S, T, T, T, T}},
      {"miter past limit 1", corner, Style(1, 0, 0, 1), {S, S, T}},
      {"miter limit 0.5 acts as 1", corner, Style(1, 0, 0, 0.5), {S, S, T}},
      {"collinear middle point", {{0, 0}, {5, 0}, {10, 0}}, Style(1), {S, S}},
      {"turning back", {{0, 0}, {10, 0}, {5, 0}}, Style(1, 2), {S, S, D}},
      {"closed triangle with its first point again",
       {{0, 0}, {10, 0}, {0, 10}, {0, 0}},
       Style(1, 2, 0, 4, true),
       {S, S, S, T, T, T}},
      {"closed, ends differ: every vertex joins",
       {{0, 0}, {10, 0}, {0, 10}},
       Style(1, 2, 0, 4, true),
       {S, S, T, T, T}},
      {"tiny segment: no joins at its ends, caps still",
       {{0, 0}, {1e-8, 0}},
       Style(1, 0, 1),
       {S, D, D}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Kinds(c.points, c.style), c.kinds) << c.what;
}

TEST(StrokePrimitivesTest, PointTestsOfCapsAndEdges) {
  const std::vector<ShapePoint> line = {{0, 0}, {10, 0}};
  struct Case {
    const char* what;
    std::int32_t cap;
    double x, y;
    bool inside;
  };
  const std::vector<Case> cases = {
      {"half a unit past a butt end", 0, 10.5, 0, false},
      {"half a unit past a square end", 2, 10.5, 0, true},
      {"past a square end by more than h", 2, 11.5, 0, false},
      {"within h of a round end", 1, 10.7, 0.7, true},
      {"past h of a round end", 1, 10.8, 0.8, false},
      {"exactly h from the centre line", 0, 5, 1, true},
      {"just past h", 0, 5, 1.0000001, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrokeContainsPoint(line, Style(1, 0, c.cap), c.x, c.y), c.inside) << c.what;
  }
  StrokePrimitive tiny;
  tiny.kind = StrokePrimitive::kSegment;
  tiny.length = 1e-8;
  tiny.halfWidth = 5;
  EXPECT_FALSE(PrimitiveContainsPoint(tiny, 0, 0)) << "a tiny segment contains nothing";
  StrokePrimitive flat;
  flat.kind = StrokePrimitive::kTriangle;
  flat.p0 = {0, 0};
  flat.p1 = {10, 0};
  flat.p2 = {20, 0};
  EXPECT_TRUE(PrimitiveContainsPoint(flat, 5, 0)) << "a flat triangle counts its line";
}

// The grid answers as the streaming test does, ready or not.
TEST(StrokePrimitivesTest, GridAgreesWithTheStreamingTest) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
  for (int shape = 0; shape < 20; ++shape) {
    std::vector<ShapePoint> points;
    for (int i = 0; i < 3 + shape % 5; ++i)
      points.emplace_back(coordinate(random), coordinate(random));
    const StrokeStyle style = Style(1 + shape % 4, shape % 3, shape % 3, 2 + shape % 3, shape % 2);
    if (style.closed) points.push_back(points.front());
    const StrokeGrid grid = BuildStrokeGrid(points, style);
    ASSERT_TRUE(grid.ready);
    for (int sample = 0; sample < 400; ++sample) {
      const double x = coordinate(random), y = coordinate(random);
      ASSERT_EQ(StrokeGridContainsPoint(grid, x, y), StrokeContainsPoint(points, style, x, y))
          << "shape " << shape << " at " << x << ", " << y;
    }
  }
}

TEST(StrokePrimitivesTest, OverfullGridIsNotReady) {
  // A zigzag of long diagonal segments each covering every cell.
  std::vector<ShapePoint> points;
  for (int i = 0; i < 1100; ++i)
    points.emplace_back(i % 2 == 0 ? 0.0 : 1000.0, i % 2 == 0 ? 0.0 : 1000.0);
  const StrokeStyle style = Style(400, 2);
  const StrokeGrid grid = BuildStrokeGrid(points, style);
  EXPECT_FALSE(grid.ready);
  EXPECT_TRUE(StrokeContainsPoint(points, style, 500, 500));
  const StrokeGrid empty = BuildStrokeGrid({{1, 1}}, style);
  EXPECT_TRUE(empty.ready);
  EXPECT_FALSE(StrokeGridContainsPoint(empty, 1, 1));
}

}  // namespace
}  // namespace rhv::gfx
