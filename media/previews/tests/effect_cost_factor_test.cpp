#include "media/previews/effect_cost_factor.h"

#include <limits>

#include <gtest/gtest.h>

namespace rhv::media {
namespace {

TEST(EffectCostFactorTest, KeepsOnlyFactorsWithinRange) {
  EXPECT_EQ(EffectCostFactor(), 4.0) << "milliseconds per unit until calibrated";
  EXPECT_TRUE(SetEffectCostFactor(2.5));
  for (const double refused :
       {0.05, 0.09, 513.0, 600.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FALSE(SetEffectCostFactor(refused));
  }
  EXPECT_EQ(EffectCostFactor(), 2.5);
  EXPECT_TRUE(SetEffectCostFactor(0.1));
  EXPECT_TRUE(SetEffectCostFactor(512.0));
  EXPECT_EQ(EffectCostFactor(), 512.0);
  SetEffectCostFactor(4.0);
}

}  // namespace
}  // namespace rhv::media
