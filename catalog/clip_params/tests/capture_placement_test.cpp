#include "catalog/clip_params/capture_placement.h"

#include <gtest/gtest.h>

#include <limits>

namespace rhv::project {
namespace {

using app::CapturePlacement;
using app::NormalizeCapturePlacement;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(CapturePlacementTest, ScaleModeMappings) {
  struct Case {
    std::int32_t capture;
    ScaleMode mode;
  };
  const Case kFrom[] = {{0, ScaleMode::AspectFit},
                        {1, ScaleMode::AspectFill},
                        {2, ScaleMode::Stretch},
                        {3, ScaleMode::AspectFit},
                        {-1, ScaleMode::AspectFit}};
  for (const Case& c : kFrom)
    EXPECT_EQ(ScaleModeFromCaptureFit(c.capture), c.mode) << c.capture;

  const Case kTo[] = {{0, ScaleMode::None},
                      {2, ScaleMode::Stretch},
                      {0, ScaleMode::AspectFit},
                      {1, ScaleMode::AspectFill},
                      {0, static_cast<ScaleMode>(9)}};
  for (const Case& c : kTo)
    EXPECT_EQ(CaptureFitFromScaleMode(c.mode), c.capture);
}

TEST(CapturePlacementTest, NormalisationReplacesBadValues) {
  CapturePlacement p;
  p.scaleMode = 7;
  p.boxX = kNan;
  p.boxY = kInf;
  p.boxWidth = kNan;
  p.boxHeight = 0.01f;
  p.cropLeft = kNan;
  p.cropTop = -0.5f;
  p.cropRight = 2.0f;
  p.cropBottom = 0.3f;
  const CapturePlacement n = NormalizeCapturePlacement(p);
  EXPECT_EQ(n.scaleMode, 0);
  EXPECT_FLOAT_EQ(n.boxWidth, 1.0f);
  EXPECT_FLOAT_EQ(n.boxHeight, 0.05f);
  EXPECT_FLOAT_EQ(n.boxX, 0.0f);
  EXPECT_FLOAT_EQ(n.boxY, 0.0f);
  EXPECT_FLOAT_EQ(n.cropLeft, 0.0f);
  EXPECT_FLOAT_EQ(n.cropTop, 0.0f);
  EXPECT_FLOAT_EQ(n.cropRight, 0.9f);
  EXPECT_FLOAT_EQ(n.cropBottom, 0.3f);
}

TEST(CapturePlacementTest, NormalisationKeepsTheBoxInsideTheFrame) {
  CapturePlacement p;
  p.boxX = 0.9f;
  p.boxY = -0.2f;
  p.boxWidth = 0.5f;
  p.boxHeight = 0.5f;
  const CapturePlacement n = NormalizeCapturePlacement(p);
  EXPECT_FLOAT_EQ(n.boxX, 0.5f);
  EXPECT_FLOAT_EQ(n.boxY, 0.0f);
}

TEST(CapturePlacementTest, WholeFrameFillLeavesFittingToTheScaleMode) {
  Clip clip;
  clip.motion.positionX.SetKeyValue(0, 5.0, Interpolation::Linear);
  clip.motion.EnsureSpatialKey(0);
  clip.motion.scale = Curve(40.0);
  clip.motion.uniformScale = false;
  CapturePlacement p;
  p.scaleMode = 1;
  ApplyCapturePlacement(clip, p, 1920, 1080, 1280, 720);
  EXPECT_EQ(clip.motion.scaleMode, ScaleMode::AspectFill);
  EXPECT_EQ(clip.motion.scale, Curve(100.0));
  EXPECT_EQ(clip.motion.scaleWidth, Curve(100.0));
  EXPECT_TRUE(clip.motion.uniformScale);
  EXPECT_EQ(clip.motion.positionX, Curve(960.0));
  EXPECT_EQ(clip.motion.positionY, Curve(540.0));
  EXPECT_EQ(clip.motion.anchorX, Curve(960.0));
  EXPECT_EQ(clip.motion.anchorY, Curve(540.0));
  EXPECT_TRUE(clip.motion.positionX.keys.empty());
  EXPECT_TRUE(clip.motion.positionSpatial.empty());
  EXPECT_EQ(clip.crop.left, Curve(0.0));
}

TEST(CapturePlacementTest, QuarterBoxFitScalesToTheBox) {
  Clip clip;
  clip.motion.scaleMode = ScaleMode::AspectFit;
  clip.motion.EnsureSpatialKey(0);
  CapturePlacement p;
  p.boxX = p.boxY = p.boxWidth = p.boxHeight = 0.5f;
  ApplyCapturePlacement(clip, p, 1920, 1080, 1280, 720);
  EXPECT_DOUBLE_EQ(clip.motion.positionX.constant, 1440.0);
  EXPECT_DOUBLE_EQ(clip.motion.positionY.constant, 810.0);
  EXPECT_DOUBLE_EQ(clip.motion.anchorX.constant, 640.0);
  EXPECT_DOUBLE_EQ(clip.motion.anchorY.constant, 360.0);
  EXPECT_EQ(clip.motion.scaleMode, ScaleMode::None);
  EXPECT_DOUBLE_EQ(clip.motion.scale.constant, 75.0);
  EXPECT_DOUBLE_EQ(clip.motion.scaleWidth.constant, 75.0);
  EXPECT_TRUE(clip.motion.uniformScale);
  EXPECT_TRUE(clip.motion.positionSpatial.empty());
}

TEST(CapturePlacementTest, FitFillAndStretchPickTheirFactors) {
  struct Case {
    std::int32_t mode;
    double scale;
    double scaleX;
    bool uniform;
  };
  // A 960 x 540 box over a 1280 x 1080 source: 0.75 across, 0.5 down.
  const Case kCases[] = {{0, 50.0, 50.0, true}, {1, 75.0, 75.0, true}, {2, 50.0, 75.0, false}};
  for (const Case& c : kCases) {
    Clip clip;
    CapturePlacement p;
    p.boxWidth = p.boxHeight = 0.5f;
    p.scaleMode = c.mode;
    ApplyCapturePlacement(clip, p, 1920, 1080, 1280, 1080);
    EXPECT_DOUBLE_EQ(clip.motion.scale.constant, c.scale) << c.mode;
    EXPECT_DOUBLE_EQ(clip.motion.scaleWidth.constant, c.scaleX) << c.mode;
    EXPECT_EQ(clip.motion.uniformScale, c.uniform) << c.mode;
  }
}

TEST(CapturePlacementTest, OppositeCropsAreScaledTogether) {
  Clip clip;
  clip.crop.left.SetKeyValue(0, 10.0, Interpolation::Linear);
  CapturePlacement p;
  p.cropLeft = 0.6f;
  p.cropRight = 0.6f;
  ApplyCapturePlacement(clip, p, 1920, 1080, 1000, 500);
  EXPECT_TRUE(clip.crop.left.keys.empty());
  EXPECT_NEAR(clip.crop.left.constant, 45.0, 1e-4);
  EXPECT_NEAR(clip.crop.right.constant, 45.0, 1e-4);
  // The pivot stays on the centre of the visible part.
  EXPECT_NEAR(clip.motion.anchorX.constant, 500.0, 1e-3);
  EXPECT_EQ(clip.motion.scaleMode, ScaleMode::None);
}

TEST(CapturePlacementTest, SizesBelowOneCountAsOne) {
  Clip clip;
  CapturePlacement p;
  p.boxWidth = p.boxHeight = 0.5f;
  ApplyCapturePlacement(clip, p, 0, -5, 0, 0);
  EXPECT_DOUBLE_EQ(clip.motion.positionX.constant, 0.5);
  EXPECT_DOUBLE_EQ(clip.motion.scale.constant, 100.0);
  EXPECT_DOUBLE_EQ(clip.motion.anchorX.constant, 0.5);
}

}  // namespace
}  // namespace rhv::project
