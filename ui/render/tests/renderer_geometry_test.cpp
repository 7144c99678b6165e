#include "ui/render/renderer_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace crl::ui {
namespace {

void ExpectRect(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.width, expected.width, 1e-4f);
  EXPECT_NEAR(actual.height, expected.height, 1e-4f);
}

TEST(WaveformBarRectsTest, QuietLevelsDrawNothingAndLoudOnesAtLeastOnePixel) {
  struct Case {
    const char* name;
    WaveformColumn column;
    float scale;
    bool widen;
    bool hasPeak, hasRms;
    Rect peak, rms;
  };
  const Rect area{0, 0, 100, 10};  // centre 5, half height 4.9
  const Case cases[] = {
      {"near silence", {0, 2, -0.001f, 0.001f, 0}, 1, false, false, false, {}, {}},
      {"rms just above nothing", {0, 2, 0, 0, 0.001f}, 1, false, false, false, {}, {}},
      {"thin rms grows to a pixel", {0, 2, 0, 0, 0.01f}, 1, false, false, true, {}, {0, 4, 2, 2}},
      {"half a pixel at scale 2", {0, 2, 0, 0, 0.01f}, 2, false, false, true, {}, {0, 4.5f, 2, 1}},
      {"peak spans max to min",
       {3, 2, -0.5f, 1, 0},
       1,
       false,
       true,
       false,
       {3, 0.1f, 2, 7.35f},
       {}},
      {"levels are clamped",
       {3, 2, -4, 4, 4},
       1,
       false,
       true,
       true,
       {3, 0.1f, 2, 9.8f},
       {3, 0.1f, 2, 9.8f}},
      {"widening adds a device pixel",
       {3, 2, 0, 0.5f, 0},
       2,
       true,
       true,
       false,
       {3, 2.55f, 2.5f, 2.45f},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WaveformBars bars = WaveformBarRects(area, c.column, c.scale, c.widen);
    EXPECT_EQ(bars.hasPeak, c.hasPeak);
    EXPECT_EQ(bars.hasRms, c.hasRms);
    if (c.hasPeak) {
      ExpectRect(bars.peak, c.peak);
    }
    if (c.hasRms) {
      ExpectRect(bars.rms, c.rms);
    }
  }
  EXPECT_FALSE(WaveformBarRects({0, 0, 10, 0}, {0, 1, -1, 1, 1}, 1, false).hasPeak);
}

TEST(QuadAsRectTest, OnlyAxisAlignedQuadsOfSomeSizeAreRectangles) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    bool isRect;
  };
  const Case cases[] = {
      {"clockwise", {{1, 2}, {11, 2}, {11, 7}, {1, 7}}, true},
      {"any order", {{11, 7}, {1, 2}, {1, 7}, {11, 2}}, true},
      {"slightly off", {{1, 2}, {11.04f, 2}, {11, 7.04f}, {1, 7}}, true},
      {"skewed", {{1, 2}, {11.06f, 2}, {11, 7}, {1, 7}}, false},
      {"too thin", {{1, 2}, {11, 2}, {11, 2.4f}, {1, 2.4f}}, false},
      {"triangle", {{1, 2}, {11, 2}, {11, 7}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rect = QuadAsRect(c.points.data(), c.points.size());
    ASSERT_EQ(rect.has_value(), c.isRect);
    if (rect) {
      EXPECT_NEAR(rect->width, 10, 0.05f);
    }
  }
}

TEST(InsetPolygonTest, MovesAlongEdgeNormalsWithinTheShortestEdge) {
  const Point square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const std::vector<Point> in = InsetPolygon(square, 4, 1);
  ASSERT_EQ(in.size(), 4u);
  EXPECT_FLOAT_EQ(in[0].x, 1);
  EXPECT_FLOAT_EQ(in[0].y, 1);
  EXPECT_FLOAT_EQ(in[2].x, 9);
  EXPECT_FLOAT_EQ(in[2].y, 9);
  // Capped at the shortest edge / 2.2 so the square cannot turn inside out.
  EXPECT_NEAR(InsetPolygon(square, 4, 50)[0].x, 10 / 2.2f, 1e-4f);
  const std::vector<Point> out = OutsetPolygon(square, 4, 1);
  EXPECT_FLOAT_EQ(out[0].x, -1);
  EXPECT_FLOAT_EQ(out[2].y, 11);
  // A cap below a quarter unit, no distance, or too few points leave the shape alone.
  const Point tiny[] = {{0, 0}, {0.5f, 0}, {0.5f, 0.5f}};
  EXPECT_FLOAT_EQ(InsetPolygon(tiny, 3, 1)[1].x, 0.5f);
  EXPECT_FLOAT_EQ(InsetPolygon(square, 4, 0)[1].x, 10);
  EXPECT_TRUE(InsetPolygon(square, 2, 1).empty());
}

TEST(OutlineRectUnionTest, TracesTheBoundaryOfTheUnion) {
  struct Case {
    const char* name;
    std::vector<Rect> rects;
    std::vector<size_t> vertexCounts;
  };
  const Case cases[] = {
      {"side by side", {{0, 0, 10, 5}, {10, 0, 10, 5}}, {4}},
      {"nearly aligned", {{0, 0, 10, 5}, {10.2f, 0.2f, 10, 5}}, {4}},
      {"L shape", {{0, 0, 10, 5}, {0, 5, 4, 5}}, {6}},
      {"apart", {{0, 0, 2, 2}, {5, 5, 2, 2}}, {4, 4}},
      {"empty ones ignored", {{0, 0, 0, 5}, {1, 1, -2, 3}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto loops = OutlineRectUnion(c.rects.data(), c.rects.size());
    ASSERT_EQ(loops.size(), c.vertexCounts.size());
    for (size_t i = 0; i < loops.size(); ++i)
      EXPECT_EQ(loops[i].size(), c.vertexCounts[i]);
  }
  // Clockwise on screen from the top-left corner.
  const Rect one{2, 3, 4, 5};
  const auto loops = OutlineRectUnion(&one, 1);
  ASSERT_EQ(loops.size(), 1u);
  const std::vector<Point>& p = loops[0];
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0].x, 2);
  EXPECT_EQ(p[0].y, 3);
  EXPECT_EQ(p[1].x, 6);
  EXPECT_EQ(p[1].y, 3);
  EXPECT_EQ(p[2].y, 8);
}

TEST(WaveformReductionTest, ColumnsTakeExtremesOrInterpolate) {
  std::vector<WaveformSample> samples(1000);
  for (size_t i = 0; i < samples.size(); ++i) {
    const float v = static_cast<float>(i % 10) / 10.0f;
    samples[i] = {-v, v, v / 2};
  }
  const auto wide = ReduceWaveformSamples({0, 0, 100, 20}, samples.data(), samples.size());
  ASSERT_EQ(wide.size(), 100u);
  EXPECT_FLOAT_EQ(wide[3].maximum, 0.9f);
  EXPECT_FLOAT_EQ(wide[3].minimum, -0.9f);
  EXPECT_FLOAT_EQ(wide[3].rms, 0.45f);
  EXPECT_FLOAT_EQ(wide[99].x + wide[99].width, 100);
  const auto narrow = ReduceWaveformSamples({0, 0, 2000, 20}, samples.data(), samples.size());
  ASSERT_EQ(narrow.size(), 2000u);
  // Column 1 covers samples 0.5 .. 1: its middle 0.75 lies between samples 0 and 1.
  EXPECT_NEAR(narrow[1].maximum, 0.075f, 1e-5f);

  const float peaks[10] = {0, 1, 0.5f, -3, 2, 0, 0, 0, 0, 0};
  const auto strip = WaveformStripPeaks({0, 0, 100.5f, 10}, peaks, 10);
  ASSERT_EQ(strip.size(), 101u);
  EXPECT_GT(strip[0], 0);  // fewer than one sample per column: interpolated
  EXPECT_LT(strip[0], 0.1f);
  const auto coarse = WaveformStripPeaks({0, 0, 2, 10}, peaks, 10);
  ASSERT_EQ(coarse.size(), 2u);
  EXPECT_FLOAT_EQ(coarse[0], 1);  // the largest sample, clamped
  EXPECT_TRUE(WaveformStripPeaks({0, 0, 2, 10}, peaks, 0).empty());
}

TEST(HeatmapPixelTest, RampStopsAndClamping) {
  struct Case {
    float value;
    uint32_t pixel;
  };
  const Case cases[] = {
      {-1, 0xFF060912u}, {0, 0xFF060912u}, {0.45f, 0xFF085C78u}, {1, 0xFFFFF9D2u}, {7, 0xFFFFF9D2u},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HeatmapPixel(c.value), c.pixel) << c.value;
  EXPECT_EQ(HeatmapPixel(std::nanf("")), 0xFF060912u);
}

TEST(QuarterTurnPlacementTest, TurnedRectanglesLandOnTheTarget) {
  const Rect target{0, 0, 1080, 1920};
  for (int turns = 0; turns < 5; ++turns) {
    SCOPED_TRACE(turns);
    const QuarterTurn q = QuarterTurnPlacement(target, turns);
    const Matrix3x2 m = q.transform.value_or(Matrix3x2{});
    auto map = [&](Point p) {
      return Point{p.x * m.m11 + p.y * m.m21 + m.dx, p.x * m.m12 + p.y * m.m22 + m.dy};
    };
    const Rect bounds = [&] {
      const Point c[4] = {map({q.rect.x, q.rect.y}), map({q.rect.Right(), q.rect.y}),
                          map({q.rect.x, q.rect.Bottom()}), map({q.rect.Right(), q.rect.Bottom()})};
      return BoundsOfPoints(c, 4);
    }();
    ExpectRect(bounds, target);
    EXPECT_EQ(q.transform.has_value(), turns >= 1 && turns <= 3);
  }
  // A clockwise quarter turn puts the picture's top-left corner at the target's top-right.
  const QuarterTurn q = QuarterTurnPlacement(target, 1);
  const Matrix3x2& m = *q.transform;
  EXPECT_FLOAT_EQ(q.rect.x * m.m11 + q.rect.y * m.m21 + m.dx, 1080);
  EXPECT_FLOAT_EQ(q.rect.x * m.m12 + q.rect.y * m.m22 + m.dy, 0);
}

TEST(ResolveSamplingTest, AutomaticSamplingSmoothsOnlyRealShrinking) {
  struct Case {
    int32_t sampling;
    Rect rect;
    Size source;
    int32_t resolved;
  };
  const Case cases[] = {
      {2, {0, 0, 94, 94}, {100, 100}, kSampleCubic},
      {2, {0, 0, 96, 96}, {100, 100}, 0},
      {2, {0, 0, 200, 50}, {100, 100}, kSampleCubic},
      {1, {0, 0, 10, 10}, {100, 100}, 1},
      {0, {0, 0, 10, 10}, {100, 100}, 0},
      {2, {0, 0, 10, 10}, {0, 0}, 0},
      {7, {0, 0, 10, 10}, {100, 100}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveSampling(c.sampling, c.rect, c.source), c.resolved)
        << c.sampling << " " << c.rect.width << "x" << c.rect.height;
}

TEST(StrokeGeometryTest, TilesDeflationAndBands) {
  EXPECT_FLOAT_EQ(TileGridStart(3, 20, 8), 19);
  EXPECT_FLOAT_EQ(TileGridStart(30, 20, 8), 14);
  EXPECT_FLOAT_EQ(TileGridStart(3, 5, 8), 3);
  const RoundedBox glow = DeflateForStroke({0, 0, 10, 10}, 4, 5.5f);
  ExpectRect(glow.rect, {2.75f, 2.75f, 4.5f, 4.5f});
  EXPECT_FLOAT_EQ(glow.radius, 1.25f);
  EXPECT_TRUE(DeflateForStroke({0, 0, 10, 10}, 4, 11).Empty());
  // A phase of a whole band length is the same band as phase 0.
  const GradientAxis a = TravellingBand({0, 0}, {1, 0}, 0, 120);
  const GradientAxis b = TravellingBand({0, 0}, {1, 0}, 240, 120);
  EXPECT_FLOAT_EQ(a.start.x, -120);
  EXPECT_FLOAT_EQ(b.start.x, -120);
  EXPECT_FLOAT_EQ(TravellingBand({0, 0}, {1, 0}, -30, 120).start.x, -30);
  EXPECT_FLOAT_EQ(ScanningBandLength(100, 1, false), 120);
  EXPECT_FLOAT_EQ(ScanningBandLength(1000, 1, false), 360);
  EXPECT_FLOAT_EQ(ScanningBandLength(400, 1, false), 208);
  EXPECT_FLOAT_EQ(ScanningBandLength(50, 1, true), 64);
  EXPECT_FLOAT_EQ(ScanningBandLength(1000, 2, true), 720);
  const GradientAxis axis = OrientedAxis({0, 0, 6, 8}, 0);
  EXPECT_FLOAT_EQ(axis.start.x, -2);
  EXPECT_FLOAT_EQ(axis.end.x, 8);
}

// Each kind's eight rows as bit masks, column 0 in the highest bit.
TEST(PatternCellOnTest, EveryKindShowsItsCells) {
  struct Case {
    uint32_t kind;
    uint8_t rows[8];
  };
  const Case cases[] = {
      {0, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},  // checkerboard
      {1, {0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00}},  // even row and column
      {2, {0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF}},  // odd row or column
      {3, {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}},  // even rows
      {4, {0x20, 0x02, 0x40, 0x08, 0x01, 0x10, 0x04, 0x80}},  // columns 2 6 1 4 7 3 5 0
      {5, {0x04, 0x80, 0x08, 0x01, 0x20, 0x02, 0x10, 0x40}},  // columns 5 0 4 7 2 6 3 1
      {6, {0, 0, 0, 0, 0, 0, 0, 0}},                          // not a kind: no cells
  };
  for (const Case& c : cases) {
    for (int32_t row = 0; row < 8; ++row) {
      uint8_t mask = 0;
      for (int32_t column = 0; column < 8; ++column)
        if (PatternCellOn(c.kind, row, column)) mask |= static_cast<uint8_t>(0x80 >> column);
      EXPECT_EQ(mask, c.rows[row]) << "kind " << c.kind << " row " << row;
    }
  }
}

}  // namespace
}  // namespace crl::ui
