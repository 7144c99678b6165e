#include <string>

#include <gtest/gtest.h>

#include "graphics/svg/tests/svg_test_parse.h"

namespace rhv::media {
namespace {

constexpr const char* kStops =
    "<stop offset=\"1\" stop-color=\"blue\"/><stop offset=\"0\" stop-color=\"red\" "
    "stop-opacity=\"0.5\"/><stop offset=\"50%\" style=\"stop-color:#00ff00\"/>"
    "<stop offset=\"0.5\" stop-color=\"white\"/>";

// Where a picture point lands in the gradient's space.
void GradientPoint(const SvgGradient& gradient, float x, float y, float& gx, float& gy) {
  ApplySvgTransform(gradient.transform, x, y, gx, gy);
}

TEST(SvgGradientsTest, ResolvesLinearGradientsAfterTheShape) {
  const auto picture = ParseSvgBody(
      "<rect x=\"10\" y=\"10\" width=\"40\" height=\"20\" fill=\"url(#g)\"/>"
      "<defs><linearGradient id=\"g\" spreadMethod=\"reflect\">" +
      std::string(kStops) + "</linearGradient></defs>");
  ASSERT_EQ(picture->shapes.size(), 1u);
  const SvgPaint& fill = picture->shapes[0].fill;
  ASSERT_EQ(fill.type, kSvgPaintLinear);
  const SvgGradient& g = *fill.gradient;
  EXPECT_EQ(g.spread, 1);
  ASSERT_EQ(g.stops.size(), 4u);
  // Sorted by offset, equal offsets in document order.
  EXPECT_EQ(g.stops[0].color, SvgRgba(255, 0, 0, 127));
  EXPECT_EQ(g.stops[1].color, SvgRgba(0, 255, 0));
  EXPECT_EQ(g.stops[2].color, SvgRgba(255, 255, 255));
  EXPECT_FLOAT_EQ(g.stops[1].offset, 0.5f);
  EXPECT_EQ(g.stops[3].color, SvgRgba(0, 0, 255));
  // Bounding-box units: the gradient runs across the rectangle from left to right; its second
  // coordinate goes from 0 to 1.
  float gx = 0, gy = 0;
  GradientPoint(g, 10, 20, gx, gy);
  EXPECT_NEAR(gy, 0.0f, 1e-5f);
  GradientPoint(g, 50, 20, gx, gy);
  EXPECT_NEAR(gy, 1.0f, 1e-5f);
  GradientPoint(g, 30, 12, gx, gy);
  EXPECT_NEAR(gy, 0.5f, 1e-5f);
}

TEST(SvgGradientsTest, PlainNumbersAreUserCoordinatesInBoundingBoxUnits) {
  const auto picture = ParseSvgBody(
      "<linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"100\" y2=\"0\">" + std::string(kStops) +
      "</linearGradient><rect x=\"10\" y=\"10\" width=\"40\" height=\"20\" fill=\"url(#g)\"/>");
  float gx = 0, gy = 0;
  GradientPoint(*picture->shapes[0].fill.gradient, 50, 20, gx, gy);
  EXPECT_NEAR(gy, 0.5f, 1e-5f);
}

TEST(SvgGradientsTest, RadialGradientsMapTheirCircle) {
  const auto picture = ParseSvgBody(
      "<radialGradient id=\"r\" gradientUnits=\"userSpaceOnUse\" cx=\"50\" cy=\"50\" r=\"20\" "
      "fx=\"10\" fy=\"30\" gradientTransform=\"translate(5 0)\">" +
      std::string(kStops) +
      "</radialGradient><rect width=\"100\" height=\"100\" stroke=\"url(#r)\" fill=\"none\"/>");
  const SvgPaint& stroke = picture->shapes[0].stroke;
  ASSERT_EQ(stroke.type, kSvgPaintRadial);
  EXPECT_FLOAT_EQ(stroke.gradient->focalX, 0.5f);
  EXPECT_FLOAT_EQ(stroke.gradient->focalY, 1.5f);
  float gx = 0, gy = 0;
  GradientPoint(*stroke.gradient, 55, 50, gx, gy);
  EXPECT_NEAR(gx, 0.0f, 1e-5f);
  EXPECT_NEAR(gy, 0.0f, 1e-5f);
  GradientPoint(*stroke.gradient, 75, 50, gx, gy);
  EXPECT_NEAR(gx, 1.0f, 1e-5f);
}

TEST(SvgGradientsTest, StopsComeThroughReferenceChains) {
  std::string chain = "<linearGradient id=\"g0\">" + std::string(kStops) + "</linearGradient>";
  for (int i = 1; i <= 33; ++i) {
    chain += "<linearGradient id=\"g" + std::to_string(i) + "\" xlink:href=\"#g" +
             std::to_string(i - 1) + "\"/>";
  }
  struct Case {
    const char* fill;
    std::int8_t type;
  } const cases[] = {
      {"url(#g1)", kSvgPaintLinear},
      {"url(#g32)", kSvgPaintLinear},
      {"url(#g33)", kSvgPaintNone},
      {"url('#g0')", kSvgPaintNone},
      {"url(#missing)", kSvgPaintNone},
      {"url()", kSvgPaintNone},
      {"url(#self)", kSvgPaintNone},
      {"url(#empty)", kSvgPaintNone},
  };
  for (const Case& c : cases) {
    const auto picture = ParseSvgBody(
        chain + "<linearGradient id=\"self\" xlink:href=\"#self\"/><linearGradient id=\"empty\"/>"
                "<rect width=\"5\" height=\"5\" fill=\"" + c.fill + "\"/>");
    ASSERT_EQ(picture->shapes.size(), 1u) << c.fill;
    EXPECT_EQ(picture->shapes[0].fill.type, c.type) << c.fill;
    EXPECT_EQ(picture->shapes[0].fill.gradient != nullptr, c.type != kSvgPaintNone) << c.fill;
  }
}

TEST(SvgGradientsTest, StopsWithoutAGradientAreDropped) {
  const auto picture = ParseSvgBody(
      "<stop offset=\"0\" stop-color=\"red\"/><linearGradient id=\"late\"/>"
      "<rect width=\"5\" height=\"5\" fill=\"url(#late)\"/>");
  EXPECT_EQ(picture->shapes[0].fill.type, kSvgPaintNone);
}

}  // namespace
}  // namespace rhv::media
