#include <string>

#include <gtest/gtest.h>

#include "graphics/svg/tests/svg_test_parse.h"

namespace rhv::media {
namespace {

struct ViewportCase {
  const char* svg;
  float width;
  float height;
  SvgBounds bounds;  // of a rect at (10, 10) sized 20 × 10 in user units
  float strokeWidth;
};

TEST(SvgViewportTest, FitsTheViewBoxToThePicture) {
  const ViewportCase cases[] = {
      // No viewBox: the viewport is the picture size, one to one.
      {"<svg width=\"100\" height=\"50\">", 100, 50, {10, 10, 30, 20}, 1},
      // Stretched independently without preserveAspectRatio.
      {"<svg width=\"200\" height=\"50\" viewBox=\"0 0 100 100\">", 200, 50, {20, 5, 60, 10}, 1.25f},
      // meet alone aligns to x min and y min.
      {"<svg width=\"200\" height=\"50\" viewBox=\"0,0,100,100\" preserveAspectRatio=\"meet\">",
       200, 50, {5, 5, 15, 10}, 0.5f},
      {"<svg width=\"200\" height=\"50\" viewBox=\"0 0 100 100\" "
       "preserveAspectRatio=\"xMidYMid meet\">",
       200, 50, {80, 5, 90, 10}, 0.5f},
      {"<svg width=\"200\" height=\"50\" viewBox=\"0 0 100 100\" "
       "preserveAspectRatio=\"xMaxYMax slice\">",
       200, 50, {20, -130, 60, -110}, 2},
      {"<svg width=\"200\" height=\"50\" viewBox=\"0 0 100 100\" preserveAspectRatio=\"none\">",
       200, 50, {20, 5, 60, 10}, 1.25f},
      // viewBox origin moves the content; its size alone sets the picture size.
      {"<svg viewBox=\"10 10 50 50\">", 50, 50, {0, 0, 20, 10}, 1},
      // Without any size the content bounds become the viewport; 100 % resolves to 0 first.
      {"<svg>", 20, 10, {0, 0, 20, 10}, 1},
      {"<svg width=\"100%\" height=\"100%\">", 20, 10, {0, 0, 20, 10}, 1},
      // Physical units: 1 in is 96 px.
      {"<svg width=\"1in\" height=\"1in\" viewBox=\"0 0 96 96\">", 96, 96, {10, 10, 30, 20}, 1},
  };
  for (const ViewportCase& c : cases) {
    const auto picture = ParseSvgText(std::string(c.svg) +
                                      "<rect x=\"10\" y=\"10\" width=\"20\" height=\"10\"/></svg>");
    EXPECT_FLOAT_EQ(picture->width, c.width) << c.svg;
    EXPECT_FLOAT_EQ(picture->height, c.height) << c.svg;
    ASSERT_EQ(picture->shapes.size(), 1u) << c.svg;
    const SvgShape& shape = picture->shapes[0];
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(shape.bounds[i], c.bounds[i], 1e-4f) << c.svg << " bound " << i;
      EXPECT_NEAR(shape.paths[0].bounds[i], c.bounds[i], 1e-4f) << c.svg << " path " << i;
    }
    EXPECT_NEAR(shape.paths[0].points[0], c.bounds[0], 1e-4f) << c.svg;
    EXPECT_FLOAT_EQ(shape.strokeWidth, c.strokeWidth) << c.svg;
  }
}

TEST(SvgViewportTest, PercentagesUseTheViewportReadSoFar) {
  const auto picture = ParseSvgText(
      "<svg width=\"200\" height=\"100\" viewBox=\"0 0 200 100\">"
      "<rect x=\"10%\" y=\"10%\" width=\"50%\" height=\"50%\" stroke-width=\"10%\"/></svg>");
  const SvgShape& shape = picture->shapes[0];
  EXPECT_EQ(shape.bounds, (SvgBounds{20, 10, 120, 60}));
  // Against the diagonal √(w² + h²) ÷ √2.
  EXPECT_NEAR(shape.strokeWidth, 15.8113883f, 1e-4f);
}

TEST(SvgViewportTest, GradientsFollowTheFit) {
  const auto picture = ParseSvgText(
      "<svg width=\"200\" height=\"200\" viewBox=\"0 0 100 100\"><linearGradient id=\"g\">"
      "<stop offset=\"0\"/></linearGradient>"
      "<rect x=\"10\" y=\"10\" width=\"40\" height=\"20\" fill=\"url(#g)\"/></svg>");
  // Once fitted, the transform maps picture pixels into gradient space.
  float gx = 0, gy = 0;
  ApplySvgTransform(picture->shapes[0].fill.gradient->transform, 100, 40, gx, gy);
  EXPECT_NEAR(gy, 1.0f, 1e-5f);
  ApplySvgTransform(picture->shapes[0].fill.gradient->transform, 20, 40, gx, gy);
  EXPECT_NEAR(gy, 0.0f, 1e-5f);
}

}  // namespace
}  // namespace rhv::media
