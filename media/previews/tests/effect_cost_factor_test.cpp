#include "media/previews/effect_cost_factor.h"

#include <limits>

#include <gtest/gtest.h>

namespace rhv::media {
namespace {

TEST(EffectCostFactorTest, KeepsOnlyFactorsWithinRange) {
  EXPECT_TRUE(SetEffectCostFactor(2.5));
  for (const double refused : {0.09, 513.0, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FALSE(SetEffectCostFactor(refused));
  }
  EXPECT_EQ(EffectCostFactor(), 2.5);
  EXPECT_TRUE(SetEffectCostFactor(0.1));
  EXPECT_TRUE(SetEffectCostFactor(512.0));
  EXPECT_EQ(EffectCostFactor(), 512.0);
  SetEffectCostFactor(1.0);
}

}  // namespace
}  // namespace rhv::media
