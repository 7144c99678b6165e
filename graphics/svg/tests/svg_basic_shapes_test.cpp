#include <vector>

#include <gtest/gtest.h>

#include "graphics/svg/tests/svg_test_parse.h"

namespace rhv::media {
namespace {

struct ShapeCase {
  const char* element;
  std::size_t paths;
  SvgBounds bounds;
  std::int32_t points;
  bool closed;
};

TEST(SvgBasicShapesTest, BuildsEveryShape) {
  const ShapeCase cases[] = {
      {"<rect x=\"1\" y=\"2\" width=\"10\" height=\"20\"/>", 1, {1, 2, 11, 22}, 13, true},
      {"<rect width=\"10\" height=\"20\" rx=\"3\"/>", 1, {0, 0, 10, 20}, 28, true},
      {"<rect width=\"10\" height=\"20\" ry=\"30\"/>", 1, {0, 0, 10, 20}, 28, true},
      {"<rect width=\"0\" height=\"20\"/>", 0, {}, 0, false},
      {"<rect width=\"10\"/>", 0, {}, 0, false},
      {"<circle cx=\"50\" cy=\"40\" r=\"10\"/>", 1, {40, 30, 60, 50}, 16, true},
      {"<circle cx=\"50\" cy=\"40\" r=\"-10\"/>", 1, {40, 30, 60, 50}, 16, true},
      {"<circle cx=\"50\" cy=\"40\" r=\"0\"/>", 0, {}, 0, false},
      {"<ellipse cx=\"50\" cy=\"40\" rx=\"10\" ry=\"5\"/>", 1, {40, 35, 60, 45}, 16, true},
      {"<ellipse cx=\"50\" cy=\"40\" rx=\"10\"/>", 0, {}, 0, false},
      {"<line x1=\"1\" y1=\"2\" x2=\"30\" y2=\"40\"/>", 1, {1, 2, 30, 40}, 4, false},
      {"<line x2=\"30\"/>", 1, {0, 0, 30, 0}, 4, false},
      {"<polyline points=\"0,0 10,0 10,10\"/>", 1, {0, 0, 10, 10}, 7, false},
      {"<polygon points=\"0,0 10,0 10,10\"/>", 1, {0, 0, 10, 10}, 10, true},
      {"<polygon points=\"5,5\"/>", 0, {}, 0, false},
      {"<polygon points=\"0 0 10 0 10\"/>", 1, {0, 0, 10, 0}, 7, true},
      {"<polyline points=\"0 0 x 10\"/>", 1, {0, 0, 0, 10}, 4, false},
  };
  for (const ShapeCase& c : cases) {
    const auto picture = ParseSvgBody(c.element);
    if (c.paths == 0) {
      EXPECT_TRUE(picture->shapes.empty()) << c.element;
      continue;
    }
    ASSERT_EQ(picture->shapes.size(), 1u) << c.element;
    const SvgShape& shape = picture->shapes[0];
    ASSERT_EQ(shape.paths.size(), c.paths) << c.element;
    EXPECT_EQ(shape.paths[0].PointCount(), c.points) << c.element;
    EXPECT_EQ(shape.paths[0].closed, c.closed) << c.element;
    for (int i = 0; i < 4; ++i) {
      // Exact although a circle's control points lie outside it.
      EXPECT_NEAR(shape.bounds[i], c.bounds[i], 1e-4f) << c.element << " bound " << i;
    }
  }
}

TEST(SvgBasicShapesTest, RoundedCornersUseKappa) {
  const auto picture = ParseSvgBody("<rect width=\"10\" height=\"20\" rx=\"3\"/>");
  const std::vector<float>& p = picture->shapes[0].paths[0].points;
  // Starts at (rx, 0); the first corner's controls sit (1 − κ)·r from the corner's ends.
  EXPECT_FLOAT_EQ(p[0], 3.0f);
  EXPECT_FLOAT_EQ(p[1], 0.0f);
  EXPECT_NEAR(p[8], 10.0f - 3.0f * 0.44771522f, 1e-5f);
  EXPECT_NEAR(p[11], 3.0f * 0.44771522f, 1e-5f);
  EXPECT_FLOAT_EQ(p[12], 10.0f);
  EXPECT_FLOAT_EQ(p[13], 3.0f);
  // An rx above half the width is limited to half.
  const auto wide = ParseSvgBody("<rect width=\"10\" height=\"20\" rx=\"8\"/>");
  EXPECT_FLOAT_EQ(wide->shapes[0].paths[0].points[0], 5.0f);
}

TEST(SvgBasicShapesTest, ShapesTakeTheirTransform) {
  const auto picture =
      ParseSvgBody("<g transform=\"translate(10 20)\"><rect width=\"5\" height=\"5\" "
                   "transform=\"scale(2)\" stroke-width=\"3\"/></g>");
  const SvgShape& shape = picture->shapes[0];
  EXPECT_EQ(shape.bounds, (SvgBounds{10, 20, 20, 30}));
  EXPECT_FLOAT_EQ(shape.strokeWidth, 6.0f);
}

}  // namespace
}  // namespace rhv::media
