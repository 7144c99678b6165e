#include "catalog/gradients/gradient_ramp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "catalog/gradients/tests/gradient_test_values.h"

namespace crl::color {
namespace {

using Interp = GradientStopInterpolation;


GradientRamp::ColorStop Stop(double offset, double grey, double midpoint = 50,
                             Interp interpolation = Interp::Linear) {
  return {offset, grey, grey, grey, midpoint, interpolation};
}

GradientRamp BlackToWhite(GradientSpace space, double midpoint = 50,
                          Interp interpolation = Interp::Linear) {
  GradientRamp ramp;
  ramp.space = space;
  ramp.colorStops = {Stop(0, 0, midpoint, interpolation), Stop(100, 1)};
  return ramp;
}

void ExpectGrey(const std::array<double, 4>& color, double grey, double tolerance = 1e-12) {
  EXPECT_NEAR(color[0], grey, tolerance);
  EXPECT_NEAR(color[1], grey, tolerance);
  EXPECT_NEAR(color[2], grey, tolerance);
  EXPECT_EQ(color[3], 1);
}

TEST(GradientRampTest, FreshRampDefaults) {
  const GradientRamp ramp;
  EXPECT_EQ(ramp.shape, GradientShape::Linear);
  EXPECT_EQ(ramp.repeat, GradientRepeat::Clamp);
  EXPECT_EQ(ramp.space, GradientSpace::Oklab);
  EXPECT_FALSE(ramp.reverse);
  EXPECT_TRUE(ramp.dither);
  EXPECT_EQ(ramp.angle, 0);
  EXPECT_EQ(ramp.centerX, 50);
  EXPECT_EQ(ramp.centerY, 50);
  EXPECT_EQ(ramp.scale, 100);
  EXPECT_EQ(ramp.aspect, 100);
  EXPECT_TRUE(ramp.colorStops.empty());
  EXPECT_TRUE(ramp.opacityStops.empty());
  // No stops at all: black and opaque.
  EXPECT_EQ(ramp.ColorAt(0.3), (std::array<double, 4>{0, 0, 0, 1}));
}

TEST(GradientRampTest, ApplyExtend) {
  struct Case {
    GradientRepeat repeat;
    bool reverse;
    double x;
    double expected;
  };
  const auto kOther = static_cast<GradientRepeat>(7);
  const Case cases[] = {
      {GradientRepeat::Mirror, false, 1.25, 0.75},
      {GradientRepeat::Mirror, false, -0.25, 0.25},
      {GradientRepeat::Mirror, false, 2, 0},
      {GradientRepeat::Mirror, false, 3, 1},
      {GradientRepeat::Mirror, false, 0.5, 0.5},
      {GradientRepeat::Repeat, false, 1.25, 0.25},
      {GradientRepeat::Repeat, false, 1, 0},
      {GradientRepeat::Repeat, false, -0.25, 0.75},
      {GradientRepeat::Clamp, false, -1, 0},
      {GradientRepeat::Clamp, false, 1.5, 1},
      {GradientRepeat::Clamp, true, 0.2, 0.8},
      {GradientRepeat::Repeat, true, 1.25, 0.75},
      {GradientRepeat::Clamp, false, kInf, 0},
      {GradientRepeat::Mirror, false, -kInf, 0},
      {GradientRepeat::Repeat, false, kNaN, 0},
      {GradientRepeat::Clamp, true, kNaN, 1},
      // An unknown mode leaves the position to the final limit.
      {kOther, false, 0.4, 0.4},
      {kOther, false, 1.4, 1},
      {kOther, true, -0.5, 1},
  };
  for (const Case& c : cases) {
    GradientRamp ramp;
    ramp.repeat = c.repeat;
    ramp.reverse = c.reverse;
    EXPECT_DOUBLE_EQ(ramp.ApplyExtend(c.x), c.expected)
        << static_cast<int>(c.repeat) << " reverse " << c.reverse << " x " << c.x;
  }
}

TEST(GradientRampTest, ShapeStopFraction) {
  EXPECT_EQ(ShapeStopFraction(0.3, 50, Interp::Linear), 0.3);
  EXPECT_NEAR(ShapeStopFraction(0.5, 25, Interp::Linear), 2.0 / 3, 1e-12);
  EXPECT_NEAR(ShapeStopFraction(0.125, 25, Interp::Linear), 0.25, 1e-12);
  EXPECT_EQ(ShapeStopFraction(0.25, 50, Interp::Smooth), 0.15625);
  EXPECT_EQ(ShapeStopFraction(0.9, 50, Interp::Hold), 0);
  EXPECT_EQ(ShapeStopFraction(1, 50, Interp::Hold), 0);
  // The midpoint is limited to 0.1 % .. 99.9 %, and the answer to 0..1.
  EXPECT_NEAR(ShapeStopFraction(0.001, 0, Interp::Linear), 0.5, 1e-12);
  EXPECT_NEAR(ShapeStopFraction(0.999, 100, Interp::Linear), 0.5, 1e-12);
  EXPECT_EQ(ShapeStopFraction(2, 50, Interp::Linear), 1);
  EXPECT_EQ(ShapeStopFraction(-1, 50, Interp::Smooth), 0);
  EXPECT_EQ(ShapeStopFraction(0.3, 50, static_cast<Interp>(9)), 0.3);
}

TEST(GradientRampTest, WorkedBlackToWhiteValues) {
  ExpectGrey(BlackToWhite(GradientSpace::Srgb).ColorAt(0.5), 0.5);
  ExpectGrey(BlackToWhite(GradientSpace::Srgb, 25).ColorAt(0.5), 2.0 / 3);
  ExpectGrey(BlackToWhite(GradientSpace::Srgb, 50, Interp::Smooth).ColorAt(0.25), 0.15625);
  ExpectGrey(BlackToWhite(GradientSpace::Linear).ColorAt(0.5), 0.7354, 1e-4);
  ExpectGrey(BlackToWhite(GradientSpace::Linear).ColorAt(0.5),
             1.055 * std::pow(0.5, 1 / 2.4) - 0.055);
  // Black and white differ only in OKLab lightness: halfway is lightness 0.5, linear 0.125.
  ExpectGrey(BlackToWhite(GradientSpace::Oklab).ColorAt(0.5), 0.3886, 1e-4);
  ExpectGrey(BlackToWhite(GradientSpace::Oklab).ColorAt(0.5),
             1.055 * std::pow(0.125, 1 / 2.4) - 0.055, 1e-6);
  for (GradientSpace space : {GradientSpace::Srgb, GradientSpace::Linear, GradientSpace::Oklab}) {
    // The published OKLab matrices invert each other to about 1e-7.
    const GradientRamp ramp = BlackToWhite(space);
    ExpectGrey(ramp.ColorAt(-3), 0, 1e-6);
    ExpectGrey(ramp.ColorAt(0), 0, 1e-6);
    ExpectGrey(ramp.ColorAt(1), 1, 1e-6);
    ExpectGrey(ramp.ColorAt(7), 1, 1e-6);
  }
}

TEST(GradientRampTest, HoldKeepsTheLeftColourThroughTheNextOffset) {
  GradientRamp ramp;
  ramp.space = GradientSpace::Srgb;
  ramp.colorStops = {Stop(0, 0.2, 50, Interp::Hold), Stop(50, 0.6), Stop(100, 1)};
  ExpectGrey(ramp.ColorAt(0.25), 0.2);
  ExpectGrey(ramp.ColorAt(0.5), 0.2);
  ExpectGrey(ramp.ColorAt(0.5 + 1e-6), 0.6 + 0.4 * 2e-6, 1e-12);
  ExpectGrey(ramp.ColorAt(0.75), 0.8);
  // At the last stop's offset the end colour wins over a hold before it.
  ramp.colorStops[1].interpolation = Interp::Hold;
  ExpectGrey(ramp.ColorAt(0.9), 0.6);
  ExpectGrey(ramp.ColorAt(1), 1);
}

TEST(GradientRampTest, CoincidentStops) {
  GradientRamp ramp;
  ramp.space = GradientSpace::Srgb;
  // Offsets 1e-10 of the ramp apart count as one place: t = 1 between them.
  const double left = 50;
  const double right = 50 + 1e-8;
  const double between = 0.5 + 5e-11;
  ramp.colorStops = {Stop(0, 0), Stop(left, 0.3), Stop(right, 0.7), Stop(100, 1)};
  ExpectGrey(ramp.ColorAt(between), 0.7);
  ramp.colorStops[1].interpolation = Interp::Hold;
  ExpectGrey(ramp.ColorAt(between), 0.3);

  // Equal offsets keep their list order: the first of them ends the segment below, the second
  // starts the segment above.
  ramp.colorStops = {Stop(100, 1), Stop(50, 0.3), Stop(0, 0), Stop(50, 0.7)};
  ExpectGrey(ramp.ColorAt(0.5), 0.3);
  ExpectGrey(ramp.ColorAt(0.75), 0.85);
  ExpectGrey(ramp.ColorAt(0.25), 0.15);
}

TEST(GradientRampTest, StopsOutOfOrderEvaluateAsSorted) {
  GradientRamp sorted;
  sorted.space = GradientSpace::Linear;
  sorted.colorStops = {{20, 1, 0, 0, 30, Interp::Smooth}, {80, 0, 0, 1, 50, Interp::Linear}};
  sorted.opacityStops = {{10, 100, 50, Interp::Linear}, {90, 20, 50, Interp::Linear}};
  GradientRamp shuffled = sorted;
  std::swap(shuffled.colorStops[0], shuffled.colorStops[1]);
  std::swap(shuffled.opacityStops[0], shuffled.opacityStops[1]);
  for (double x : {0.0, 0.15, 0.2, 0.33, 0.5, 0.79, 0.8, 0.95, 1.0}) {
    EXPECT_EQ(sorted.ColorAt(x), shuffled.ColorAt(x)) << x;
  }
  EXPECT_NEAR(sorted.ColorAt(0.5)[3], 0.6, 1e-12);
}

TEST(GradientRampTest, ManyStopsGivenInReverse) {
  GradientRamp ramp;
  ramp.space = GradientSpace::Srgb;
  for (int i = 40; i >= 0; --i)
    ramp.colorStops.push_back(Stop(i * 2.5, i / 40.0));
  for (double x : {0.0, 0.0125, 0.33, 0.5, 0.9875, 1.0})
    ExpectGrey(ramp.ColorAt(x), x);
}

TEST(GradientRampTest, OpacityStops) {
  GradientRamp ramp;
  ramp.space = GradientSpace::Srgb;
  ramp.colorStops = {Stop(30, 0.5)};
  EXPECT_EQ(ramp.ColorAt(0.9), (std::array<double, 4>{0.5, 0.5, 0.5, 1}));
  ramp.opacityStops = {{0, 40, 50, Interp::Linear}};
  EXPECT_EQ(ramp.ColorAt(0.9)[3], 0.4);
  ramp.opacityStops = {{0, 100, 50, Interp::Linear}, {100, 0, 50, Interp::Linear}};
  EXPECT_DOUBLE_EQ(ramp.ColorAt(0.25)[3], 0.75);
  // Alpha is limited to 0..1; red, green and blue are not.
  ramp.colorStops = {Stop(0, -0.5), Stop(100, 1.5)};
  ramp.opacityStops = {{0, -50, 50, Interp::Linear}, {100, 250, 50, Interp::Linear}};
  EXPECT_EQ(ramp.ColorAt(0), (std::array<double, 4>{-0.5, -0.5, -0.5, 0}));
  EXPECT_EQ(ramp.ColorAt(1), (std::array<double, 4>{1.5, 1.5, 1.5, 1}));
}

TEST(GradientRampTest, FloatFormNarrowsTheSameValues) {
  GradientRamp ramp;
  ramp.colorStops = {{0, 1, 0.2, 0, 40, Interp::Smooth}, {100, 0.1, 0.3, 0.9, 50, Interp::Linear}};
  ramp.opacityStops = {{0, 80, 50, Interp::Linear}, {100, 30, 50, Interp::Linear}};
  for (double x : {0.0, 0.1, 0.37, 0.99}) {
    const std::array<double, 4> wide = ramp.ColorAt(x);
    const std::array<float, 4> narrow = ramp.ColorAtF(x);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(narrow[i], static_cast<float>(wide[i])) << x << " " << i;
  }
}

TEST(GradientRampTest, SpaceConversions) {
  const double colors[][3] = {{0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0.2, 0.7, 0.4}, {0.03, 0.5, 0.9}};
  for (GradientSpace space : {GradientSpace::Srgb, GradientSpace::Linear, GradientSpace::Oklab}) {
    for (const auto& c : colors) {
      const GradientSpaceColor back =
          FromGradientSpace(space, ToGradientSpace(space, c[0], c[1], c[2]));
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(back[i], c[i], 1e-6);
    }
  }
  const GradientSpaceColor white = ToGradientSpace(GradientSpace::Oklab, 1, 1, 1);
  EXPECT_NEAR(white[0], 1, 1e-6);
  EXPECT_NEAR(white[1], 0, 1e-6);
  EXPECT_NEAR(white[2], 0, 1e-6);
  const GradientSpaceColor red = ToGradientSpace(GradientSpace::Oklab, 1, 0, 0);
  EXPECT_NEAR(red[0], 0.62796, 1e-4);
  EXPECT_NEAR(red[1], 0.22486, 1e-4);
  EXPECT_NEAR(red[2], 0.12585, 1e-4);
  EXPECT_EQ(ToGradientSpace(GradientSpace::Linear, 0.04045, 1, 0)[0], 0.04045 / 12.92);
  // Nothing is clamped: a negative linear value encodes to a negative value.
  EXPECT_EQ(FromGradientSpace(GradientSpace::Linear, {-0.1, 0, 2})[0], 12.92 * -0.1);
  EXPECT_GT(FromGradientSpace(GradientSpace::Linear, {-0.1, 0, 2})[2], 1);
  const auto kOther = static_cast<GradientSpace>(5);
  EXPECT_EQ(ToGradientSpace(kOther, 0.1, 0.2, 0.3), (GradientSpaceColor{0.1, 0.2, 0.3}));
  EXPECT_EQ(FromGradientSpace(kOther, {0.1, 0.2, 0.3}), (GradientSpaceColor{0.1, 0.2, 0.3}));
}

}  // namespace
}  // namespace crl::color
