#include "graphics/shapes/shape_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace rhv::gfx {
namespace {

using rhv::project::Curve;
using rhv::project::GraphicNode;
using rhv::project::GraphicNodeKind;

GraphicAffine ScaleRotate(double scale, double degrees) {
  const double r = degrees * std::numbers::pi / 180.0;
  return {scale * std::cos(r), scale * std::sin(r), -scale * std::sin(r), scale * std::cos(r),
          500, 400};
}

TEST(ShapeKeysTest, RotationFreePlacementOfASquare) {
  GraphicNode square;
  square.kind = GraphicNodeKind::Rectangle;
  GraphicShapePlacement placement;
  ASSERT_TRUE(PlaceGraphicShape(square, 0, ScaleRotate(2, 30), 1920, 1080, placement));
  EXPECT_EQ(placement.rasterWidth, 202);
  EXPECT_EQ(placement.rasterHeight, 202);
  EXPECT_FLOAT_EQ(placement.pivotX, 101);
  EXPECT_FLOAT_EQ(placement.pivotY, 101);
  EXPECT_NEAR(placement.rotation, 30, 1e-4);
  EXPECT_FLOAT_EQ(placement.centerX, 500);

  struct Case {
    const char* what;
    GraphicAffine pixel;
    double width;
  };
  // A raster side past 16384 is not drawn rotation-free: the shape falls back to the output.
  square.width = square.height = Curve(10000);
  EXPECT_FALSE(PlaceGraphicShape(square, 0, ScaleRotate(2, 0), 16384, 16384, placement));
  square.width = square.height = Curve(100);

  const std::vector<Case> refused = {
      {"zero width", ScaleRotate(1, 0), 0},
      {"skewed", {1, 0, 0.5, 1, 0, 0}, 100},
      {"mirrored", {-1, 0, 0, 1, 0, 0}, 100},
      {"collapsed", {0, 0, 0, 1, 0, 0}, 100},
  };
  for (const Case& c : refused) {
    square.width = Curve(c.width);
    EXPECT_FALSE(PlaceGraphicShape(square, 0, c.pixel, 1920, 1080, placement)) << c.what;
  }
}

TEST(ShapeKeysTest, StrokeReachGrowsWithMiterPathsOnly) {
  GraphicNode path;
  path.kind = GraphicNodeKind::Path;
  path.segments.resize(1);
  path.segments[0].endX = Curve(100);
  path.segments[0].endY = Curve(100);
  path.stroke.enabled = true;
  path.stroke.width = Curve(10);
  path.stroke.miterLimit = Curve(4);
  const GraphicAffine identity{1, 0, 0, 1, 200, 200};
  // Outline 200..300 on both axes; a reach of 20 gives a margin of 21.
  EXPECT_EQ(GraphicShapeBounds(path, 0, identity, 1000, 1000), (GraphicPixelRect{179, 179, 142, 142}));
  GraphicNode box;
  box.kind = GraphicNodeKind::Rectangle;
  box.stroke = path.stroke;
  // Outline 150..250; a reach of 5 gives a margin of 6.
  EXPECT_EQ(GraphicShapeBounds(box, 0, identity, 1000, 1000), (GraphicPixelRect{144, 144, 112, 112}));
}

GraphicShapeKey Dashed(GraphicNode box, std::vector<double> pattern, double offset) {
  box.stroke.enabled = true;
  box.stroke.width = Curve(2);
  for (double entry : pattern)
    box.stroke.dashPattern.push_back(Curve(entry));
  box.stroke.dashOffset = Curve(offset);
  return MakeGraphicShapeKey(box, 0, {1, 0, 0, 1, 0, 0}, 0, 0, 10, 10);
}

// A rectangle 40 x 20: its contour starts at (20, -10) on the right edge, runs down, and is 120
// long.
GraphicShapeKey DashedRectangle(std::vector<double> pattern, double offset) {
  GraphicNode box;
  box.kind = GraphicNodeKind::Rectangle;
  box.width = Curve(40);
  box.height = Curve(20);
  return Dashed(box, std::move(pattern), offset);
}

// An open straight path from (0, 0) to (100, 0).
GraphicShapeKey DashedLine(std::vector<double> pattern, double offset) {
  GraphicNode line;
  line.kind = GraphicNodeKind::Path;
  line.segments.resize(1);
  line.segments[0].control1X = Curve(30);
  line.segments[0].control2X = Curve(60);
  line.segments[0].endX = Curve(100);
  return Dashed(line, std::move(pattern), offset);
}

double PieceLength(const DashPiece& piece) {
  double length = 0;
  for (std::size_t i = 1; i < piece.points.size(); ++i) {
    length += std::hypot(piece.points[i].first - piece.points[i - 1].first,
                         piece.points[i].second - piece.points[i - 1].second);
  }
  return length;
}

TEST(ShapeKeysTest, DashPatternsWalkTheContour) {
  struct Case {
    const char* what;
    std::vector<double> pattern;
    double offset;
    bool dashed;
    double firstLength;   // of the first piece, -1 not checked
    ShapePoint firstStart;
  };
  const std::vector<Case> cases = {
      {"an odd pattern repeats once", {10}, 0, true, 10, {0, 0}},
      {"offset 5 starts half a dash in", {10}, 5, true, 5, {0, 0}},
      {"offset 25 wraps to 5", {10}, 25, true, 5, {0, 0}},
      {"offset -5 starts 5 along", {10}, -5, true, 10, {5, 0}},
      {"a negative entry strokes solid", {10, -1}, 0, false, -1, {}},
      {"an all-zero pattern strokes solid", {0, 0}, 0, false, -1, {}},
  };
  for (const Case& c : cases) {
    const GraphicShapeKey key = DashedLine(c.pattern, c.offset);
    EXPECT_EQ(key.dashed, c.dashed) << c.what;
    EXPECT_FALSE(key.dashFailed) << c.what;
    if (!c.dashed) {
      EXPECT_TRUE(key.dashPieces.empty()) << c.what;
      continue;
    }
    ASSERT_FALSE(key.dashPieces.empty()) << c.what;
    EXPECT_NEAR(PieceLength(key.dashPieces[0]), c.firstLength, 1e-9) << c.what;
    EXPECT_NEAR(key.dashPieces[0].points[0].first, c.firstStart.first, 1e-9) << c.what;
    EXPECT_NEAR(key.dashPieces[0].points[0].second, c.firstStart.second, 1e-9) << c.what;
  }
}

TEST(ShapeKeysTest, ClosedContourJoinsItsEndDashToItsFirst) {
  // Dashes of 20 and gaps of 10 begun 10 early: the dash over the contour's end and the one
  // from its start become one piece.
  const GraphicShapeKey key = DashedRectangle({20, 10}, 10);
  ASSERT_EQ(key.dashPieces.size(), 4u) << "five dashes, the last joined to the first";
  EXPECT_NEAR(PieceLength(key.dashPieces[0]), 20, 1e-9);
  EXPECT_NEAR(key.dashPieces[0].points[0].first, 10, 1e-9);
  const GraphicShapeKey whole = DashedRectangle({200, 10}, 0);
  ASSERT_EQ(whole.dashPieces.size(), 1u);
  EXPECT_TRUE(whole.dashPieces[0].closed) << "one dash around the whole contour";
}

TEST(ShapeKeysTest, ZeroDashesMakeDotsAndTooMuchWorkFails) {
  const GraphicShapeKey dots = DashedRectangle({0, 10}, 0);
  ASSERT_EQ(dots.dashPieces.size(), 12u);
  EXPECT_EQ(dots.dashPieces[1].points[0], dots.dashPieces[1].points[1]);
  const GraphicShapeKey tiny = DashedRectangle({0.0001, 0.0001}, 0);
  EXPECT_TRUE(tiny.dashFailed) << "more than 65536 steps";
}

TEST(ShapeKeysTest, GradientStopsMergeWithOpacityStops) {
  rhv::project::GraphicPaint paint;
  paint.kind = rhv::project::GraphicPaintKind::LinearGradient;
  paint.stops.resize(2);
  paint.stops[0].offset = Curve(0);
  paint.stops[0].color.green = paint.stops[0].color.blue = Curve(0);  // red
  paint.stops[1].offset = Curve(1);
  paint.stops[1].color.red = paint.stops[1].color.green = Curve(0);  // blue
  paint.opacityStops.resize(1);
  paint.opacityStops[0].offset = Curve(0.5);
  paint.opacityStops[0].color.alpha = Curve(0.5);
  ShapePaint merged = EvaluateShapePaint(paint, 0);
  EXPECT_EQ(merged.stopOffsets, (std::vector<double>{0, 0.5, 1}));
  EXPECT_EQ(merged.stopColors[0], (ShapeColor{1, 0, 0, 0.5f}));
  EXPECT_EQ(merged.stopColors[1], (ShapeColor{0.5f, 0, 0.5f, 0.5f}));
  EXPECT_EQ(merged.stopColors[2], (ShapeColor{0, 0, 1, 0.5f}));

  // Two colour stops at one offset keep their order: a hard edge.
  paint.stops[0].offset = Curve(0.5);
  paint.stops[1].offset = Curve(0.5);
  paint.opacityStops[0].offset = Curve(0);
  paint.opacityStops[0].color.alpha = Curve(1);
  paint.opacity = Curve(0.5);
  merged = EvaluateShapePaint(paint, 0);
  EXPECT_EQ(merged.stopOffsets, (std::vector<double>{0, 0.5, 0.5}));
  EXPECT_EQ(merged.stopColors[1], (ShapeColor{1, 0, 0, 0.5f}));
  EXPECT_EQ(merged.stopColors[2], (ShapeColor{0, 0, 1, 0.5f}));
  EXPECT_EQ(merged.color[3], 0.5f) << "the paint's own colour takes its opacity too";
}

TEST(ShapeKeysTest, VideoPlacementRefusesSkewAndMirror) {
  GraphicNode video;
  video.kind = GraphicNodeKind::Video;
  video.width = Curve(160);
  video.height = Curve(90);
  GraphicVideoPlacement placement;
  ASSERT_TRUE(PlaceGraphicVideo(video, 0, ScaleRotate(2, 90), placement));
  EXPECT_NEAR(placement.width, 320, 1e-9);
  EXPECT_NEAR(placement.rotation, 90, 1e-9);
  EXPECT_NEAR(placement.axisScale, 2, 1e-9);
  EXPECT_FALSE(PlaceGraphicVideo(video, 0, {1, 0, 0.2, 1, 0, 0}, placement));
  EXPECT_FALSE(PlaceGraphicVideo(video, 0, {1, 0, 0, -1, 0, 0}, placement));
}

TEST(ShapeKeysTest, CostCountsPointsPiecesAndStops) {
  GraphicShapeKey key;
  const std::uint64_t empty = ShapeKeyCost(key);
  EXPECT_EQ(empty, sizeof(GraphicShapeKey));
  key.points.resize(3);
  key.dashPieces.resize(1);
  key.dashPieces[0].points.resize(2);
  key.fill.stopOffsets.resize(2);
  key.fill.stopColors.resize(2);
  EXPECT_EQ(ShapeKeyCost(key), empty + 48 + sizeof(DashPiece) + 32 + 16 + 32);
}

}  // namespace
}  // namespace rhv::gfx
