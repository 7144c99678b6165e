#include "ui/geometry/geometry.h"

#include <gtest/gtest.h>

namespace crl::ui {
namespace {

TEST(RectContainsTest, LeftAndTopEdgesAreInsideRightAndBottomOutside) {
  const Rect r{10, 20, 30, 40};
  struct Case {
    Point p;
    bool inside;
  };
  const Case cases[] = {
      {{10, 20}, true},   {{39.99f, 59.99f}, true}, {{40, 30}, false},
      {{20, 60}, false},  {{9.99f, 30}, false},     {{20, 19.99f}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RectContains(r, c.p), c.inside) << c.p.x << "," << c.p.y;
  }
}

TEST(IntersectRectsTest, EmptyWhenEitherIsEmptyOrTheyDoNotMeet) {
  EXPECT_EQ(IntersectRects({0, 0, 10, 10}, {5, 5, 10, 10}), (Rect{5, 5, 5, 5}));
  EXPECT_EQ(IntersectRects({0, 0, 0, 10}, {0, 0, 10, 10}), Rect{});
  EXPECT_EQ(IntersectRects({0, 0, 10, 10}, {10, 0, 10, 10}), Rect{});
  EXPECT_EQ(IntersectRects({0, 0, 10, -1}, {0, 0, 10, 10}), Rect{});
}

TEST(MatrixTest, InverseUndoesTheTransformAndSingularMatricesAreRefused) {
  const Matrix3x2 m{2, 0, 0, 4, 10, -6};
  Matrix3x2 inv;
  ASSERT_TRUE(Invert(m, inv));
  const Point p = inv.Apply(m.Apply({3, 5}));
  EXPECT_FLOAT_EQ(p.x, 3);
  EXPECT_FLOAT_EQ(p.y, 5);
  const Matrix3x2 both = Multiply(m, inv);
  EXPECT_TRUE(both.IsIdentity());

  Matrix3x2 untouched{7, 7, 7, 7, 7, 7};
  EXPECT_FALSE(Invert({1, 2, 2, 4, 0, 0}, untouched));
  EXPECT_EQ(untouched, (Matrix3x2{7, 7, 7, 7, 7, 7}));
}

TEST(MatrixTest, MultiplyAppliesFirstThenSecond) {
  const Matrix3x2 translate{1, 0, 0, 1, 5, 0};
  const Matrix3x2 scale{2, 0, 0, 2, 0, 0};
  EXPECT_EQ(Multiply(translate, scale).Apply({1, 1}), (Point{12, 2}));
  EXPECT_EQ(Multiply(scale, translate).Apply({1, 1}), (Point{7, 2}));
}

TEST(RectFromPointsTest, OrderOfCornersDoesNotMatter) {
  EXPECT_EQ(RectFromPoints({5, 1}, {2, 7}), (Rect{2, 1, 3, 6}));
}

}  // namespace
}  // namespace crl::ui
