#include "graphics/shapes/shape_fill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace rhv::gfx {
namespace {

using Bgra = std::array<std::uint8_t, 4>;

ShapePaint Solid(float r, float g, float b, float a = 1.0f) {
  ShapePaint paint;
  paint.kind = 1;
  paint.color = {r, g, b, a};
  return paint;
}

GraphicShapeKey Rectangle(double w, double h, std::int32_t rasterWidth, std::int32_t rasterHeight) {
  GraphicShapeKey key;
  key.kind = 2;
  key.halfWidth = w / 2;
  key.halfHeight = h / 2;
  key.rasterWidth = rasterWidth;
  key.rasterHeight = rasterHeight;
  key.fill = Solid(1, 0, 0);
  return key;
}

Bgra Pixel(const std::vector<std::uint8_t>& pixels, const GraphicShapeKey& key, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * key.rasterWidth + x) * 4;
  return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

TEST(ShapeFillTest, RectangleOnPixelBoundariesIsExact) {
  // 100 x 50 centred at (60, 35) in a 120 x 70 raster: x 10..110, y 10..60.
  GraphicShapeKey key = Rectangle(100, 50, 120, 70);
  key.transform = {1, 0, 0, 1, 60, 35};
  const std::vector<std::uint8_t> pixels = FillShapeOnCpu(key, 1);
  const Bgra red{0, 0, 255, 255}, clear{0, 0, 0, 0};
  struct Case {
    int x, y;
    Bgra expected;
  };
  const std::vector<Case> cases = {{60, 35, red}, {10, 10, red},  {109, 59, red}, {9, 35, clear},
                                   {110, 35, clear}, {60, 9, clear}, {60, 60, clear}, {0, 0, clear}};
  for (const Case& c : cases)
    EXPECT_EQ(Pixel(pixels, key, c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST(ShapeFillTest, EdgesGiveQuarterCoverages) {
  struct Case {
    const char* what;
    double centerX;  // the rectangle's left edge is centerX - 5
    Bgra column;     // the pixel of column 2, row 2
  };
  const std::vector<Case> cases = {
      {"edge through the pixel's middle", 7.5, {0, 0, 128, 128}},  // two of four samples
      {"edge between the first samples and the middle", 7.3, {0, 0, 128, 128}},
      {"edge before the first samples", 7.2, {0, 0, 255, 255}},
      {"edge on the pixel's left side", 7.0, {0, 0, 255, 255}},
      {"edge past both samples", 7.8, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    GraphicShapeKey key = Rectangle(10, 100, 16, 8);
    key.transform = {1, 0, 0, 1, c.centerX, 4};
    const std::vector<std::uint8_t> pixels = FillShapeOnCpu(key, 1);
    EXPECT_EQ(Pixel(pixels, key, 2, 2), c.column) << c.what;
  }
}

TEST(ShapeFillTest, SingularTransformLeavesTheRasterTransparent) {
  GraphicShapeKey key = Rectangle(10, 10, 8, 8);
  key.transform = {1, 2, 2, 4, 4, 4};
  const std::vector<std::uint8_t> pixels = FillShapeOnCpu(key, 1);
  ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
  for (std::uint8_t byte : pixels)
    ASSERT_EQ(byte, 0);
}

// A five-pointed star drawn in one stroke: its centre is inside under the non-zero rule only.
TEST(ShapeFillTest, StarCentreFollowsTheFillRule) {
  GraphicShapeKey key;
  key.kind = 4;
  key.rasterWidth = key.rasterHeight = 64;
  key.transform = {1, 0, 0, 1, 32, 32};
  for (int i = 0; i < 5; ++i) {
    const double angle = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
    key.points.emplace_back(30 * std::cos(angle), 30 * std::sin(angle));
  }
  key.fill = Solid(0, 1, 0);
  for (bool nonZero : {false, true}) {
    key.nonzeroFill = nonZero;
    const std::vector<std::uint8_t> pixels = FillShapeOnCpu(key, 1);
    EXPECT_EQ(Pixel(pixels, key, 32, 32)[3], nonZero ? 255 : 0) << nonZero;
    EXPECT_EQ(Pixel(pixels, key, 32, 5)[3], 255) << "a point of the star";
  }
}

// A brute-force oracle of its own: a winding number from the signed crossings of a ray to the
// left, four samples per pixel.
int OracleWinding(const std::vector<ShapePoint>& points, double x, double y) {
  int winding = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const ShapePoint& p = points[i];
    const ShapePoint& q = points[(i + 1) % points.size()];
    if ((p.second <= y) == (q.second <= y)) continue;
    const double cx = p.first + (y - p.second) * (q.first - p.first) / (q.second - p.second);
    if (cx < x) winding += q.second > p.second ? 1 : -1;
  }
  return winding;
}

TEST(ShapeFillTest, PathFillMatchesABruteForceOracle) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> coordinate(-20.3, 20.7);
  std::uniform_int_distribution<int> count(3, 12);
  for (int polygon = 0; polygon < 60; ++polygon) {
    GraphicShapeKey key;
    key.kind = 4;
    key.rasterWidth = key.rasterHeight = 48;
    key.rasterX = 3;
    key.rasterY = -2;
    key.transform = {1, 0, 0, 1, 27.1, 21.9};
    key.nonzeroFill = polygon % 2 == 1;
    key.fill = Solid(0.2f, 0.4f, 1.0f);
    const int n = count(random);
    for (int i = 0; i < n; ++i)
      key.points.emplace_back(coordinate(random), coordinate(random));
    const std::vector<std::uint8_t> pixels = FillShapeOnCpu(key, 1);
    std::vector<ShapePoint> output;
    for (const auto& [x, y] : key.points) output.emplace_back(x + 27.1, y + 21.9);
    for (int row = 0; row < key.rasterHeight; ++row) {
      for (int col = 0; col < key.rasterWidth; ++col) {
        int inside = 0;
        for (double oy : {0.25, 0.75}) {
          for (double ox : {0.25, 0.75}) {
            const int w = OracleWinding(output, key.rasterX + col + ox, key.rasterY + row + oy);
            inside += key.nonzeroFill ? (w != 0) : (w % 2 != 0);
          }
        }
        const int alpha = static_cast<int>(std::trunc(inside / 4.0 * 255.0 + 0.5));
        ASSERT_EQ(Pixel(pixels, key, col, row)[3], alpha)
            << "polygon " << polygon << " pixel " << col << ", " << row;
        // The polygon test of the sampling path agrees with the scanline path.
        int sampled = 0;
        for (double oy : {0.25, 0.75}) {
          for (double ox : {0.25, 0.75}) {
            sampled += PolygonContainsPoint(output, key.rasterX + col + ox,
                                            key.rasterY + row + oy, key.nonzeroFill);
          }
        }
        ASSERT_EQ(sampled, inside) << "polygon " << polygon << " pixel " << col << ", " << row;
      }
    }
  }
}

TEST(ShapeFillTest, BandsSplitLargeRastersOnly) {
  struct Case {
    std::int32_t width, height;
    unsigned threads;
    std::size_t bands;
    std::int32_t firstRows, lastRows;
  };
  const std::vector<Case> cases = {
      {500, 300, 8, 8, 38, 34},  {400, 300, 8, 1, 300, 300}, {500, 300, 1, 1, 300, 300},
      {500, 300, 16, 8, 38, 34}, {131072, 1, 8, 1, 1, 1},    {500, 300, 3, 3, 100, 100},
  };
  for (const Case& c : cases) {
    const auto bands = ShapeFillBands(c.width, c.height, c.threads);
    ASSERT_EQ(bands.size(), c.bands) << c.width << " x " << c.height;
    EXPECT_EQ(bands.front().second - bands.front().first, c.firstRows);
    EXPECT_EQ(bands.back().second - bands.back().first, c.lastRows);
    EXPECT_EQ(bands.back().second, c.height);
  }
  // The same raster comes out whatever the band count.
  GraphicShapeKey key = Rectangle(430, 250, 500, 300);
  key.transform = {0.9, 0.2, -0.3, 1.1, 250.2, 150.6};
  key.kind = 3;
  EXPECT_EQ(FillShapeOnCpu(key, 8), FillShapeOnCpu(key, 1));
}

TEST(ShapeFillTest, ZeroLengthDashesWithSquareCapsAreTurnedSquares) {
  GraphicShapeKey key = Rectangle(20, 20, 40, 40);
  key.transform = {1, 0, 0, 1, 20, 20};
  key.fill = ShapePaint();
  key.stroke = Solid(1, 1, 1);
  key.strokeWidth = 4;
  key.dashed = true;
  DashPiece dot;
  dot.points = {{10, 0}, {10, 0}};
  dot.direction = {0, 1};
  key.dashPieces = {dot};
  for (std::int32_t cap : {2, 0}) {
    key.cap = cap;
    const std::vector<std::uint8_t> pixels = FillShapeOnCpu(key, 1);
    EXPECT_EQ(Pixel(pixels, key, 30, 20)[3], cap == 2 ? 255 : 0) << cap;
    EXPECT_EQ(Pixel(pixels, key, 31, 21)[3], cap == 2 ? 255 : 0) << cap;
    EXPECT_EQ(Pixel(pixels, key, 33, 20)[3], 0) << cap;
  }
}

TEST(ShapeFillTest, PaintsAndBlendsFollowTheirFormulas) {
  ShapePaint gradient;
  gradient.kind = 2;
  gradient.start = {0, 0};
  gradient.end = {1, 0};
  gradient.stopOffsets = {0.25, 0.75};
  gradient.stopColors = {{1, 0, 0, 1}, {0, 0, 1, 1}};
  struct Case {
    double x;
    ShapeColor expected;
  };
  // A box of half size 10: x -10 is u 0, x 10 is u 1.
  const std::vector<Case> cases = {
      {-10, {1, 0, 0, 1}}, {-5, {1, 0, 0, 1}}, {0, {0.5f, 0, 0.5f, 1}}, {10, {0, 0, 1, 1}}};
  for (const Case& c : cases)
    EXPECT_EQ(SampleShapePaint(gradient, c.x, 0, 10, 10), c.expected) << c.x;
  gradient.kind = 3;
  gradient.start = {0.5, 0.5};
  EXPECT_EQ(SampleShapePaint(gradient, 0, 0, 10, 10), (ShapeColor{1, 0, 0, 1}));
  EXPECT_EQ(SampleShapePaint(ShapePaint(), 0, 0, 1, 1), (ShapeColor{0, 0, 0, 0}));
  EXPECT_EQ(BlendOver({1, 1, 1, 0.5f}, {0, 0, 0, 1}), (ShapeColor{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(BlendOver({1, 1, 1, 0}, {0, 0, 0, 0}), (ShapeColor{0, 0, 0, 0}));
  std::uint8_t pixel[4];
  StorePixel(pixel, 0, {1.0f, 0.5f, 0.0f, 0.5f}, 0.5);
  EXPECT_EQ((Bgra{pixel[0], pixel[1], pixel[2], pixel[3]}), (Bgra{0, 32, 64, 64}));
  EXPECT_DOUBLE_EQ(RoundedBoxDistance(0, 0, 20, 10, 50), -10);
  EXPECT_DOUBLE_EQ(RoundedBoxDistance(20, 10, 20, 10, -3), 0) << "a negative radius is square";
}

}  // namespace
}  // namespace rhv::gfx
