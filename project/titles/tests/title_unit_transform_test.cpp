#include "project/titles/title_unit_transform.h"

#include <gtest/gtest.h>

#include <limits>

namespace rhv::project {
namespace {

TEST(TitleUnitTransformTest, EasesShapeProgress) {
  struct Case {
    TitleEase ease;
    double x, y;
  };
  const Case cases[] = {
      {TitleEase::Linear, 0.3, 0.3},
      {TitleEase::Linear, 1.7, 1.7},
      {TitleEase::OutCubic, 0.5, 0.875},
      {TitleEase::OutCubic, 1, 1},
      {TitleEase::OutBack, 0, 0},
      {TitleEase::OutBack, 0.5, 1.0876975},
      {TitleEase::OutBack, 1, 1},
      {TitleEase::InOutCubic, 0.25, 0.0625},
      {TitleEase::InOutCubic, 0.5, 0.5},
      {TitleEase::InOutCubic, 0.75, 0.9375},
      {static_cast<TitleEase>(-3), 0.4, 0.4},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(EaseTitleProgress(c.ease, c.x), c.y, 1e-12)
        << static_cast<int>(c.ease) << " at " << c.x;
  }
}

TEST(TitleUnitTransformTest, MotionRunsFromEntranceStateToNeutral) {
  TitleMotion motion;
  motion.offsetX = 0.2;
  motion.offsetY = -0.4;
  motion.scaleX = 3;
  motion.scaleY = 0;
  motion.rotation = 90;
  motion.skewX = 10;
  motion.skewY = -20;
  motion.opacity = 0;
  motion.colorMix = 1;
  motion.color = crl::Color{1, 0, 0, 1};

  const TitleUnitTransform entrance = MotionUnitTransform(motion, 0);
  EXPECT_EQ(entrance.offsetX, 0.2);
  EXPECT_EQ(entrance.offsetY, -0.4);
  EXPECT_EQ(entrance.scaleX, 3);
  EXPECT_EQ(entrance.scaleY, 0);
  EXPECT_EQ(entrance.rotation, 90);
  EXPECT_EQ(entrance.skewY, -20);
  EXPECT_EQ(entrance.opacity, 0);
  EXPECT_EQ(entrance.colorMix, 1);
  EXPECT_EQ(entrance.color, motion.color);
  // Every field of the state the motion is made of: one MotionUnitTransform leaves out fails here.
  EXPECT_EQ(entrance, static_cast<const TitleUnitTransform&>(motion));

  const TitleUnitTransform half = MotionUnitTransform(motion, 0.5);
  EXPECT_DOUBLE_EQ(half.offsetY, -0.2);
  EXPECT_DOUBLE_EQ(half.scaleX, 2);
  EXPECT_DOUBLE_EQ(half.opacity, 0.5);
  EXPECT_DOUBLE_EQ(half.colorMix, 0.5);

  EXPECT_EQ(MotionUnitTransform(motion, 1), TitleUnitTransform{});
}

TEST(TitleUnitTransformTest, MotionColourNeedsAMix) {
  TitleMotion motion;
  motion.color = crl::Color{0, 0, 1, 1};
  EXPECT_EQ(MotionUnitTransform(motion, 0).color, (crl::Color{1, 1, 1, 1}));
  motion.colorMix = -0.5;
  EXPECT_EQ(MotionUnitTransform(motion, 0).color, (crl::Color{1, 1, 1, 1}));
}

TEST(TitleUnitTransformTest, ComposeAddsMultipliesAndLayersTints) {
  TitleUnitTransform base;
  base.offsetX = 0.1;
  base.rotation = 10;
  base.scaleX = 2;
  base.opacity = 0.5;
  base.colorMix = 0.5;
  base.color = crl::Color{1, 0, 0, 1};
  TitleUnitTransform top;
  top.offsetX = 0.2;
  top.rotation = -30;
  top.skewY = 5;
  top.scaleX = 1.5;
  top.scaleY = 0.5;
  top.opacity = 0.5;
  top.colorMix = 0.5;
  top.color = crl::Color{0, 0, 1, 1};

  ComposeUnitTransform(base, top);
  EXPECT_DOUBLE_EQ(base.offsetX, 0.30000000000000004);
  EXPECT_EQ(base.rotation, -20);
  EXPECT_EQ(base.skewY, 5);
  EXPECT_EQ(base.scaleX, 3);
  EXPECT_EQ(base.scaleY, 0.5);
  EXPECT_EQ(base.opacity, 0.25);
  EXPECT_DOUBLE_EQ(base.colorMix, 0.75);
  EXPECT_FLOAT_EQ(base.color.r, 1.0f / 3);
  EXPECT_FLOAT_EQ(base.color.g, 0);
  EXPECT_FLOAT_EQ(base.color.b, 2.0f / 3);
  EXPECT_FLOAT_EQ(base.color.a, 1);
}

TEST(TitleUnitTransformTest, ComposeKeepsTheTintBelowAnAbsentOne) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double mix : {0.0, -1.0, nan}) {
    TitleUnitTransform base;
    base.colorMix = 0.4;
    base.color = crl::Color{1, 0, 0, 1};
    TitleUnitTransform top;
    top.colorMix = mix;
    top.color = crl::Color{0, 1, 0, 1};
    ComposeUnitTransform(base, top);
    EXPECT_EQ(base.colorMix, 0.4);
    EXPECT_EQ(base.color, (crl::Color{1, 0, 0, 1}));
  }
  // An opaque tint on top replaces the one below; a tint over none is taken whole.
  TitleUnitTransform base;
  TitleUnitTransform top;
  top.colorMix = 2;
  top.color = crl::Color{0, 1, 0, 0.5f};
  ComposeUnitTransform(base, top);
  EXPECT_EQ(base.colorMix, 1);
  EXPECT_EQ(base.color, (crl::Color{0, 1, 0, 0.5f}));
}

}  // namespace
}  // namespace rhv::project
