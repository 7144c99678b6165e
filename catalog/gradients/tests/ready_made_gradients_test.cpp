#include "catalog/gradients/ready_made_gradients.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/gradients/tests/gradient_test_checks.h"

namespace rhv::project {
namespace {

struct Expected {
  std::string name;
  Gradient gradient;
  std::array<double, 3> start, end;
  double endAlpha;
  GradientColorSpace space;
};

TEST(ReadyMadeGradients, StopsAndSettingsOfEachGradient) {
  const Expected cases[] = {
      {"fade",
       MakeFadeGradient(0.2, 0.4, 0.6),
       {0.2, 0.4, 0.6},
       {0.2, 0.4, 0.6},
       0,
       GradientColorSpace::Oklab},
      {"black fade", MakeBlackFadeGradient(), {0, 0, 0}, {0, 0, 0}, 0, GradientColorSpace::Oklab},
      {"solid",
       MakeSolidGradient(1, 0.5, 0.25),
       {1, 0.5, 0.25},
       {1, 0.5, 0.25},
       100,
       GradientColorSpace::Oklab},
      {"black to white",
       MakeBlackToWhiteGradient(),
       {0, 0, 0},
       {1, 1, 1},
       100,
       GradientColorSpace::Srgb},
  };
  for (const Expected& c : cases) {
    const Gradient& g = c.gradient;
    EXPECT_EQ(g.shape, GradientShape::Linear) << c.name;
    EXPECT_EQ(g.repeat, GradientRepeat::Clamp) << c.name;
    EXPECT_EQ(g.space, c.space) << c.name;
    EXPECT_FALSE(g.reverse) << c.name;
    EXPECT_TRUE(g.dither) << c.name;
    ExpectConstant(g.angle, 0, c.name);
    ExpectConstant(g.centerX, 50, c.name);
    ExpectConstant(g.centerY, 50, c.name);
    ExpectConstant(g.scale, 100, c.name);
    ExpectConstant(g.aspect, 100, c.name);
    EXPECT_EQ(g.StopIds(), (std::vector<std::uint64_t>{1, 2, 3, 4})) << c.name;
    ASSERT_EQ(g.colorStops.size(), 2u);
    ASSERT_EQ(g.opacityStops.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      const GradientColorStop& stop = g.colorStops[i];
      const std::array<double, 3>& rgb = i == 0 ? c.start : c.end;
      const std::string what = c.name + " colour stop " + std::to_string(i);
      ExpectConstant(stop.offset, i == 0 ? 0 : 100, what);
      ExpectConstant(stop.red, rgb[0], what);
      ExpectConstant(stop.green, rgb[1], what);
      ExpectConstant(stop.blue, rgb[2], what);
      ExpectConstant(stop.midpoint, 50, what);
      EXPECT_EQ(stop.interpolation, crl::color::GradientStopInterpolation::Linear) << what;
    }
    for (int i = 0; i < 2; ++i) {
      const GradientOpacityStop& stop = g.opacityStops[i];
      const std::string what = c.name + " opacity stop " + std::to_string(i);
      ExpectConstant(stop.offset, i == 0 ? 0 : 100, what);
      ExpectConstant(stop.alpha, i == 0 ? 100 : c.endAlpha, what);
      ExpectConstant(stop.midpoint, 50, what);
      EXPECT_EQ(stop.interpolation, crl::color::GradientStopInterpolation::Linear) << what;
    }
  }
}

}  // namespace
}  // namespace rhv::project
