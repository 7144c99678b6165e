#include "graphics/svg/svg_transform.h"

#include <gtest/gtest.h>

namespace rhv::media {
namespace {

void ExpectMaps(const char* text, float x, float y, float ex, float ey) {
  float ox = 0.0f, oy = 0.0f;
  ApplySvgTransform(ParseSvgTransformList(text), x, y, ox, oy);
  EXPECT_NEAR(ox, ex, 1e-4f) << text;
  EXPECT_NEAR(oy, ey, 1e-4f) << text;
}

TEST(SvgTransformTest, ParsesTransformLists) {
  ExpectMaps("translate(10) scale(2)", 1, 1, 12, 2);
  ExpectMaps("scale(2) translate(10)", 1, 1, 22, 2);
  ExpectMaps("matrix(1 0 0 1)", 3, 4, 3, 4);
  ExpectMaps("matrix(2,0,0,3,1,1)", 1, 1, 3, 4);
  ExpectMaps("rotate(90 5 5)", 10, 5, 5, 10);
  ExpectMaps("rotate(90)", 1, 0, 0, 1);
  ExpectMaps("translate(1,2) bogus translate(3 4)", 0, 0, 4, 6);
  ExpectMaps("scale(2,3)", 1, 1, 2, 3);
  ExpectMaps("skewX(45)", 0, 1, 1, 1);
  ExpectMaps("skewY(45)", 1, 0, 1, 1);
  ExpectMaps("translate(-1.5e1,+2)", 0, 0, -15, 2);
  // Too many numbers drop the function; the search goes on inside it and finds nothing more.
  ExpectMaps("translate(1 2 3) scale(2)", 1, 1, 2, 2);
  // Missing parentheses or numbers leave the points where they are.
  ExpectMaps("translate", 1, 1, 1, 1);
  ExpectMaps("translate(", 1, 1, 1, 1);
  ExpectMaps("scale()", 1, 1, 1, 1);
  ExpectMaps("rotate(90 5)", 1, 0, 0, 1);
  ExpectMaps("", 7, 8, 7, 8);
}

TEST(SvgTransformTest, MultipliesAndInverts) {
  const SvgTransform t{2, 0, 0, 4, 10, 20};
  const SvgTransform s{1, 0, 0, 1, -3, 5};
  float x = 0, y = 0;
  ApplySvgTransform(MultiplySvgTransforms(t, s), 1, 1, x, y);
  EXPECT_FLOAT_EQ(x, 9);
  EXPECT_FLOAT_EQ(y, 29);
  SvgTransform p = t;
  PremultiplySvgTransform(p, s);
  ApplySvgTransform(p, 1, 1, x, y);
  EXPECT_FLOAT_EQ(x, 6);
  EXPECT_FLOAT_EQ(y, 44);
  ApplySvgTransform(InvertSvgTransform(t), 12, 24, x, y);
  EXPECT_FLOAT_EQ(x, 1);
  EXPECT_FLOAT_EQ(y, 1);
  EXPECT_EQ(InvertSvgTransform({1e-4f, 0, 0, 1e-3f, 5, 5}), SvgTransform{});
}

}  // namespace
}  // namespace rhv::media
