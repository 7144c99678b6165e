#include "project/records/gradient.h"

#include <gtest/gtest.h>

#include <vector>

namespace rhv::project {
namespace {

TEST(GradientTest, StopIdsListColourStopsThenOpacityStops) {
  Gradient gradient;
  gradient.opacityStops.resize(2);
  gradient.opacityStops[0].id = 7;
  gradient.opacityStops[1].id = 3;
  gradient.colorStops.resize(2);
  gradient.colorStops[0].id = 9;
  gradient.colorStops[1].id = 1;
  EXPECT_EQ(gradient.StopIds(), (std::vector<std::uint64_t>{9, 1, 7, 3}));
  EXPECT_TRUE(Gradient().StopIds().empty());
}

TEST(GradientTest, StartValuesAreThoseTheReaderBeginsWith) {
  const Gradient gradient;
  EXPECT_EQ(gradient.space, GradientColorSpace::Oklab);
  EXPECT_TRUE(gradient.dither);
  EXPECT_EQ(gradient.centerX.constant, 50);
  EXPECT_EQ(gradient.centerY.constant, 50);
  EXPECT_EQ(gradient.scale.constant, 100);
  EXPECT_EQ(gradient.aspect.constant, 100);
}

}  // namespace
}  // namespace rhv::project
