#include "graphics/masks/contour_coverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace rhv::project {
namespace {

Mask OneContour(MaskShape shape, bool antialias) {
  Mask mask(shape, 1, 2);
  mask.antialias = antialias;
  return mask;
}

MaskPoint Anchor(std::uint64_t id, double x, double y) {
  MaskPoint point;
  point.id = id;
  point.x = Curve(x);
  point.y = Curve(y);
  return point;
}

// The contour's coverage over the whole raster.
std::vector<float> Cover(const Mask& mask, std::int32_t frameWidth, std::int32_t frameHeight,
                         std::int32_t width, std::int32_t height) {
  const double scaleX = double(frameWidth) / width;
  const double scaleY = double(frameHeight) / height;
  ContourRaster prepared;
  std::string message;
  EXPECT_TRUE(RasterizeContour(mask, mask.contours[0], 0, frameWidth, frameHeight, width, height,
                               scaleX, scaleY, prepared, &message))
      << message;
  std::vector<float> out(static_cast<std::size_t>(width) * height, 0.0f);
  std::vector<double> crossings;
  for (std::int32_t y = prepared.y0; y < prepared.y1; ++y)
    ContourRowCoverage(mask, prepared, 0, y, width, scaleX, scaleY, out.data() + y * width, crossings);
  return out;
}

TEST(ContourCoverageTest, AFullFrameRectangle) {
  Mask mask = OneContour(MaskShape::Rectangle, false);
  mask.contours[0].width = Curve(1.0);
  mask.contours[0].height = Curve(1.0);
  for (float v : Cover(mask, 40, 30, 40, 30)) ASSERT_EQ(v, 1.0f);

  // Sub-samples run down the row only: the first and last rows lose an eighth, the border
  // columns nothing.
  mask.antialias = true;
  const std::vector<float> smooth = Cover(mask, 40, 30, 40, 30);
  EXPECT_FLOAT_EQ(smooth[0 * 40 + 20], 0.875f);
  EXPECT_FLOAT_EQ(smooth[29 * 40 + 20], 0.875f);
  EXPECT_FLOAT_EQ(smooth[15 * 40 + 0], 1.0f);
  EXPECT_FLOAT_EQ(smooth[15 * 40 + 39], 1.0f);
}

TEST(ContourCoverageTest, EllipseEdgesAreHardOrRamped) {
  Mask mask = OneContour(MaskShape::Ellipse, false);
  int between = 0;
  for (float v : Cover(mask, 64, 64, 64, 64)) {
    EXPECT_TRUE(v == 0.0f || v == 1.0f);
  }
  mask.antialias = true;
  for (float v : Cover(mask, 64, 64, 64, 64)) between += v > 0.0f && v < 1.0f;
  EXPECT_GT(between, 20);
}

// Exact coverage by 32 × 32 samples per pixel of the inside test.
template <typename Inside>
std::vector<float> Supersampled(std::int32_t width, std::int32_t height, Inside inside) {
  std::vector<float> out(static_cast<std::size_t>(width) * height);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      int hits = 0;
      for (int j = 0; j < 32; ++j) {
        for (int i = 0; i < 32; ++i)
          hits += inside(x + (i + 0.5) / 32, y + (j + 0.5) / 32);
      }
      out[y * width + x] = hits / 1024.0f;
    }
  }
  return out;
}

void ExpectCloseCoverage(const std::vector<float>& got, const std::vector<float>& expected) {
  double total = 0.0;
  double worst = 0.0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    total += std::fabs(got[i] - expected[i]);
    worst = std::max(worst, double(std::fabs(got[i] - expected[i])));
  }
  EXPECT_LT(total, got.size() * 0.01);
  EXPECT_LT(worst, 0.3);
}

TEST(ContourCoverageTest, AgreesWithASupersampledReference) {
  Mask ellipse = OneContour(MaskShape::Ellipse, true);
  ellipse.contours[0].width = Curve(0.7);
  ellipse.contours[0].height = Curve(0.4);
  ellipse.contours[0].rotation = Curve(30);
  const double c = std::cos(30 * std::numbers::pi / 180), s = std::sin(30 * std::numbers::pi / 180);
  ExpectCloseCoverage(Cover(ellipse, 80, 60, 80, 60), Supersampled(80, 60, [&](double x, double y) {
                        const double dx = x - 40, dy = y - 30;
                        const double lx = dx * c + dy * s, ly = dy * c - dx * s;
                        return (lx / 28) * (lx / 28) + (ly / 12) * (ly / 12) < 1.0;
                      }));

  Mask triangle = OneContour(MaskShape::Path, true);
  triangle.contours[0].points = {Anchor(3, 0.1, 0.1), Anchor(4, 0.9, 0.2), Anchor(5, 0.3, 0.9)};
  const auto side = [](double ax, double ay, double bx, double by, double x, double y) {
    return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
  };
  ExpectCloseCoverage(Cover(triangle, 80, 60, 80, 60), Supersampled(80, 60, [&](double x, double y) {
                        const double a = side(8, 6, 72, 12, x, y), b = side(72, 12, 24, 54, x, y),
                                     d = side(24, 54, 8, 6, x, y);
                        return (a > 0 && b > 0 && d > 0) || (a < 0 && b < 0 && d < 0);
                      }));
}

TEST(ContourCoverageTest, RotationSwapsTheAxes) {
  Mask mask = OneContour(MaskShape::Rectangle, false);
  mask.contours[0].width = Curve(0.8);
  mask.contours[0].height = Curve(0.2);
  Mask turned = mask;
  turned.contours[0].rotation = Curve(90);
  const std::vector<float> flat = Cover(mask, 50, 50, 50, 50);
  const std::vector<float> upright = Cover(turned, 50, 50, 50, 50);
  EXPECT_EQ(flat[25 * 50 + 8], 1.0f);
  EXPECT_EQ(flat[8 * 50 + 25], 0.0f);
  EXPECT_EQ(upright[25 * 50 + 8], 0.0f);
  EXPECT_EQ(upright[8 * 50 + 25], 1.0f);
}

TEST(ContourCoverageTest, AStarLeavesItsCentreEmpty) {
  Mask star = OneContour(MaskShape::Path, false);
  for (int i = 0; i < 5; ++i) {
    const double angle = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
    star.contours[0].points.push_back(
        Anchor(3 + i, 0.5 + 0.45 * std::cos(angle), 0.5 + 0.45 * std::sin(angle)));
  }
  const std::vector<float> cover = Cover(star, 100, 100, 100, 100);
  EXPECT_EQ(cover[50 * 100 + 50], 0.0f);
  EXPECT_EQ(cover[12 * 100 + 50], 1.0f);  // inside the top point
}

TEST(ContourCoverageTest, ABrushOfOnePointIsADisc) {
  Mask brush = OneContour(MaskShape::Brush, false);
  brush.contours[0].brushSize = Curve(20);
  brush.contours[0].points = {Anchor(3, 0.5, 0.5)};
  const std::vector<float> cover = Cover(brush, 100, 100, 100, 100);
  int inside = 0;
  for (float v : cover) inside += v == 1.0f;
  EXPECT_NEAR(inside, std::numbers::pi * 100, 20);
  EXPECT_EQ(cover[50 * 100 + 59], 1.0f);
  EXPECT_EQ(cover[50 * 100 + 61], 0.0f);
}

TEST(ContourCoverageTest, CubicsBeyondTheSegmentLimitFail) {
  // A cubic whose control points lie enormously far off is never flat within 12 halvings.
  std::vector<ContourSegment> segments;
  ASSERT_TRUE(FlattenCubic({0, 0}, {1e9, 1e9}, {-1e9, 1e9}, {1, 0}, segments));
  EXPECT_EQ(segments.size(), 4096u);

  Mask path = OneContour(MaskShape::Path, true);
  for (std::uint64_t i = 0; i < 5; ++i) {
    MaskPoint point = Anchor(3 + i, 0.1 * (i + 1), 0.5);
    point.outX = Curve(1e6);
    point.outY = Curve(1e6);
    point.inX = Curve(-1e6);
    point.inY = Curve(1e6);
    path.contours[0].points.push_back(point);
  }
  ContourRaster prepared;
  std::string message;
  EXPECT_FALSE(RasterizeContour(path, path.contours[0], 0, 100, 100, 100, 100, 1, 1, prepared,
                                &message));
  EXPECT_EQ(message, "The mask contour exceeds the 16384-segment raster limit.");
}

TEST(ContourCoverageTest, AnEmptyScoreImageHasAnEmptyBox) {
  Mask object = OneContour(MaskShape::Object, true);
  object.contours[0].scoreWidth = 4;
  object.contours[0].scoreHeight = 4;
  object.contours[0].scores.assign(16, 0);
  ContourRaster prepared;
  ASSERT_TRUE(RasterizeContour(object, object.contours[0], 0, 64, 64, 64, 64, 1, 1, prepared, nullptr));
  EXPECT_TRUE(prepared.Empty());

  // One score pixel set: the box holds its area with two score pixels of margin.
  object.contours[0].scores[1 * 4 + 2] = 255;
  ASSERT_TRUE(RasterizeContour(object, object.contours[0], 0, 64, 64, 64, 64, 1, 1, prepared, nullptr));
  EXPECT_FALSE(prepared.Empty());
  const std::vector<float> cover = Cover(object, 64, 64, 64, 64);
  EXPECT_GT(cover[24 * 64 + 40], 0.5f);
  EXPECT_EQ(cover[56 * 64 + 8], 0.0f);
}

TEST(ContourCoverageTest, ACoarseRasterRampsOverOneRasterPixel) {
  // scaleX 4: the antialiased edge of a rectangle spans one raster pixel, not one frame pixel.
  Mask mask = OneContour(MaskShape::Rectangle, true);
  mask.contours[0].x = Curve(17.0 / 64);  // frame columns 0 to 34: the edge at raster pixel 8's centre
  mask.contours[0].width = Curve(34.0 / 64);
  mask.contours[0].height = Curve(1.0);
  const std::vector<float> cover = Cover(mask, 64, 16, 16, 16);
  const float* row = cover.data() + 8 * 16;
  EXPECT_FLOAT_EQ(row[7], 1.0f);
  EXPECT_NEAR(row[8], 0.5f, 0.01f);
  EXPECT_FLOAT_EQ(row[9], 0.0f);
}

}  // namespace
}  // namespace rhv::project
