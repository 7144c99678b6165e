#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/svg/tests/svg_test_parse.h"

namespace rhv::media {
namespace {

// The end points of a path: its start and the last point of each cubic.
std::vector<float> EndPoints(const SvgPath& path) {
  std::vector<float> ends = {path.points[0], path.points[1]};
  for (std::size_t i = 6; i + 1 < path.points.size(); i += 6) {
    ends.push_back(path.points[i]);
    ends.push_back(path.points[i + 1]);
  }
  return ends;
}

void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected,
                const char* what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i], expected[i], 1e-3f) << what << " at " << i;
  }
}

struct PathCase {
  const char* d;
  // The end points of each subpath in the order they were read, and whether each is closed.
  std::vector<std::vector<float>> ends;
  std::vector<bool> closed;
};

TEST(SvgPathDataTest, ReadsCommandsIntoSubpaths) {
  const PathCase cases[] = {
      {"M10 10 20 20 30 10", {{10, 10, 20, 20, 30, 10}}, {false}},
      {"L10 10 M1 1 L2 2", {{1, 1, 2, 2}}, {false}},
      {"M0 0 L10 0 L10 10 Z L0 10", {{0, 0, 10, 0, 10, 10, 0, 0}, {0, 0, 0, 10}}, {true, false}},
      {"m1 1 l2 0 0 2 h-2 v-1 H5 V0", {{1, 1, 3, 1, 3, 3, 1, 3, 1, 2, 5, 2, 5, 0}}, {false}},
      {"M10-5L20,5", {{10, -5, 20, 5}}, {false}},
      {"M0 0 L1 1 X 5 5 L2 2", {{0, 0, 1, 1, 2, 2}}, {false}},
      {"M5 5 M6 6 L7 7", {{6, 6, 7, 7}}, {false}},
      {"M0 0 L1 1 M5 5", {{0, 0, 1, 1}}, {false}},
      {"M0 0 C1 1 2 2 3 3 S5 5 6 6", {{0, 0, 3, 3, 6, 6}}, {false}},
      {"M0 0 Q5 5 10 0 T20 0", {{0, 0, 10, 0, 20, 0}}, {false}},
      {"M0 0 z m 1 1 l 1 0", {{1, 1, 2, 1}}, {false}},
  };
  for (const PathCase& c : cases) {
    const auto picture = ParseSvgBody(std::string("<path d=\"") + c.d + "\"/>");
    ASSERT_EQ(picture->shapes.size(), 1u) << c.d;
    const SvgShape& shape = picture->shapes[0];
    ASSERT_EQ(shape.paths.size(), c.ends.size()) << c.d;
    for (std::size_t i = 0; i < c.ends.size(); ++i) {
      // Committed subpaths went to the front of the element's list.
      const SvgPath& path = shape.paths[c.ends.size() - 1 - i];
      ExpectNear(EndPoints(path), c.ends[i], c.d);
      EXPECT_EQ(path.closed, c.closed[i]) << c.d;
      EXPECT_EQ(path.PointCount() % 3, 1) << c.d;
    }
  }
}

TEST(SvgPathDataTest, PathsWithoutSegmentsMakeNoShape) {
  for (const char* d : {"", "M5 5", "L1 1 2 2", "M1 1 Z", "M1e39 0 L1 1"}) {
    EXPECT_TRUE(ParseSvgBody(std::string("<path d=\"") + d + "\"/>")->shapes.empty()) << d;
  }
  EXPECT_TRUE(ParseSvgBody("<path fill=\"red\"/>")->shapes.empty());
}

TEST(SvgPathDataTest, CurvesKeepTheirControlPoints) {
  const auto picture = ParseSvgBody("<path d=\"M0 0 Q30 30 60 0 L60 10 C70 20 80 20 90 10\"/>");
  const std::vector<float>& p = picture->shapes[0].paths[0].points;
  ASSERT_EQ(p.size(), 20u);
  // The quadratic's controls lie two thirds of the way towards its control point.
  ExpectNear({p[2], p[3], p[4], p[5]}, {20, 20, 40, 20}, "quadratic");
  // A line is a straight cubic with controls at its thirds.
  ExpectNear({p[8], p[9], p[10], p[11]}, {60, 10.0f / 3, 60, 20.0f / 3}, "line");
  ExpectNear({p[14], p[15], p[16], p[17]}, {70, 20, 80, 20}, "cubic");
}

TEST(SvgPathDataTest, ArcsFollowTheCircle) {
  // A half circle of radius 10 around (10, 0), swept through positive y.
  const auto picture = ParseSvgBody("<path d=\"M0 0 A10 10 0 0 0 20 0\"/>");
  const SvgPath& path = picture->shapes[0].paths[0];
  EXPECT_GE(path.PointCount(), 7);
  EXPECT_EQ(path.PointCount() % 3, 1);
  for (std::size_t i = 0; i < path.points.size(); i += 6) {
    const float dx = path.points[i] - 10.0f;
    const float dy = path.points[i + 1];
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 10.0f, 1e-3f);
  }
  EXPECT_NEAR(path.bounds[3], 10.0f, 1e-2f);
  EXPECT_NEAR(path.bounds[1], 0.0f, 1e-4f);
  // Radii too small to reach are scaled up until they do; a zero radius is a line.
  const auto small = ParseSvgBody("<path d=\"M0 0 A1 1 0 0 1 20 0\"/>");
  EXPECT_NEAR(small->shapes[0].paths[0].bounds[1], -10.0f, 1e-2f);
  const auto line = ParseSvgBody("<path d=\"M0 0 A0 5 0 0 1 20 0\"/>");
  EXPECT_EQ(line->shapes[0].paths[0].PointCount(), 4);
  // The flags may run into the numbers after them.
  const auto packed = ParseSvgBody("<path d=\"M0 0 A5 5 0 1110 10\"/>");
  const std::vector<float>& p = packed->shapes[0].paths[0].points;
  EXPECT_NEAR(p[p.size() - 2], 10.0f, 1e-3f);
  EXPECT_NEAR(p[p.size() - 1], 10.0f, 1e-3f);
}

}  // namespace
}  // namespace rhv::media
