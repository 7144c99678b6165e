#include "ui/gpu_paint/shape_coverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace crl::ui::render {
namespace {

double Sum(const Coverage& c) {
  double sum = 0;
  for (uint8_t a : c.alpha)
    sum += a / 255.0;
  return sum;
}

int At(const Coverage& c, int32_t x, int32_t y) {
  return c.alpha[static_cast<size_t>(y - c.y) * static_cast<size_t>(c.width) +
                 static_cast<size_t>(x - c.x)];
}

// The ink of each shape equals its area: a wrong edge filter or a lost margin shows as a sum
// that is off by whole edge lengths.
TEST(ShapeCoverageTest, InkMatchesTheShapeArea) {
  struct Case {
    const char* name;
    float x, y, w, h, radius, stroke;
    double area;
  };
  const double pi = std::numbers::pi;
  const Case cases[] = {
      {"rectangle on the grid", 2, 3, 5, 4, 0, 0, 20},
      {"rectangle off the grid", 2.5f, 3.25f, 5, 4, 0, 0, 20},
      {"circle", 1, 1, 10, 10, 5, 0, pi * 25},
      {"rounded rectangle", 1, 1, 12, 8, 3, 0, 96 - (4 - pi) * 9},
      {"outline of a rectangle", 2, 2, 8, 6, 0, 1, 9 * 7 - 7 * 5},
      {"outline of a circle", 2, 2, 10, 10, 5, 2, pi * (36 - 16)},
  };
  for (const Case& c : cases) {
    const float grow = c.stroke / 2;
    Coverage cover = CoverageBox(c.x - grow, c.y - grow, c.x + c.w + grow, c.y + c.h + grow);
    RoundedRectCoverage(cover, c.x, c.y, c.w, c.h, c.radius, c.stroke);
    EXPECT_NEAR(Sum(cover), c.area, c.area * 0.02 + 0.3) << c.name;
  }
}

TEST(ShapeCoverageTest, EdgesOnTheGridAreHardAndHalfPixelsHalfCovered) {
  Coverage grid = CoverageBox(2, 2, 6, 6);
  RoundedRectCoverage(grid, 2, 2, 4, 4, 0, 0);
  EXPECT_EQ(At(grid, 2, 2), 255);
  EXPECT_EQ(At(grid, 5, 5), 255);
  EXPECT_EQ(At(grid, 1, 3), 0);
  EXPECT_EQ(At(grid, 6, 3), 0);

  Coverage half = CoverageBox(2.5f, 2, 6.5f, 6);
  RoundedRectCoverage(half, 2.5f, 2, 4, 4, 0, 0);
  EXPECT_EQ(At(half, 2, 3), 128);
  EXPECT_EQ(At(half, 6, 3), 128);
  EXPECT_EQ(At(half, 4, 3), 255);
}

TEST(ShapeCoverageTest, HorizontalLineCoversItsRectangle) {
  Coverage c = CoverageBox(1, 3, 9, 5);
  LineCoverage(c, 1, 4, 9, 4, 2);
  EXPECT_EQ(At(c, 1, 3), 255);
  EXPECT_EQ(At(c, 8, 4), 255);
  EXPECT_EQ(At(c, 0, 4), 0);
  EXPECT_EQ(At(c, 4, 5), 0);
  EXPECT_NEAR(Sum(c), 16, 0.1);
}

// Two triangles of one square meet on a smoothed-off inner edge: every pixel belongs to exactly
// one of them, so the square shows no seam and no double-drawn diagonal.
TEST(ShapeCoverageTest, TrianglesOfOnePolygonMeetWithoutSeams) {
  const float first[6] = {0, 0, 8, 0, 8, 8};   // inner edge p2->p0
  const float second[6] = {0, 0, 8, 8, 0, 8};  // inner edge p0->p1
  Coverage a = CoverageBox(0, 0, 8, 8), b = CoverageBox(0, 0, 8, 8);
  TriangleCoverage(a, first, 0b101);
  TriangleCoverage(b, second, 0b011);
  std::string overlaps;
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      const int both = At(a, x, y) + At(b, x, y);
      if (both != 255) overlaps += std::to_string(x) + "," + std::to_string(y) + " ";
    }
  }
  EXPECT_EQ(overlaps, "");
  EXPECT_NEAR(Sum(a) + Sum(b), 64, 0.01);
}

}  // namespace
}  // namespace crl::ui::render
