#include "project/animation/motion.h"

#include <gtest/gtest.h>

#include "project/animation/blend_mode.h"
#include "project/animation/crop.h"

namespace rhv::project {
namespace {

TEST(MotionResetTest, ResetCentresPositionAndAnchorOnly) {
  Motion motion;
  motion.positionX.SetKeyValue(0, 10.0, Interpolation::Linear);
  motion.anchorY.SetKeyValue(0, 10.0, Interpolation::Linear);
  motion.positionSpatial = {
      SpatialPositionKey{.time = 0, .interpolation = SpatialInterpolation::Bezier}};
  motion.positionSpatialAspect = 2.0;
  motion.scale = Curve(50.0);
  motion.rotation = Curve(30.0);
  motion.Reset(1920, 1080);

  EXPECT_EQ(motion.positionX, Curve(960.0));
  EXPECT_EQ(motion.positionY, Curve(540.0));
  EXPECT_EQ(motion.anchorX, Curve(960.0));
  EXPECT_EQ(motion.anchorY, Curve(540.0));
  EXPECT_TRUE(motion.positionSpatial.empty());
  EXPECT_EQ(motion.positionSpatialAspect, 1.0);
  EXPECT_EQ(motion.scale, Curve(50.0));
  EXPECT_EQ(motion.rotation, Curve(30.0));
}

TEST(MotionResetTest, ResetToFitScalesTheSourceIntoTheFrame) {
  Motion fitted;
  fitted.uniformScale = false;
  fitted.scale.SetKeyValue(0, 10.0, Interpolation::Linear);
  fitted.ResetToFit(1920, 1080, 3840, 2160);
  EXPECT_EQ(fitted.anchorX, Curve(1920.0));
  EXPECT_EQ(fitted.anchorY, Curve(1080.0));
  EXPECT_EQ(fitted.positionX, Curve(960.0));
  EXPECT_EQ(fitted.scale, Curve(50.0));
  EXPECT_EQ(fitted.scaleWidth, Curve(50.0));
  EXPECT_TRUE(fitted.uniformScale);

  Motion tall;
  tall.ResetToFit(1920, 1080, 1080, 1920);  // limited by height
  EXPECT_EQ(tall.scale, Curve(1080.0 / 1920.0 * 100.0));

  for (const auto& [sw, sh] : {std::pair{0, 0}, std::pair{-5, 100}, std::pair{100, 0}}) {
    Motion empty;
    empty.scale = Curve(70.0);
    empty.ResetToFit(1920, 1080, sw, sh);
    Motion reset;
    reset.scale = Curve(70.0);
    reset.Reset(1920, 1080);
    EXPECT_EQ(empty, reset) << sw << "x" << sh;
  }
}

TEST(MotionScaleTest, ScaleModeFactors) {
  struct Case {
    ScaleMode mode;
    int fw, fh, sw, sh;
    ScaleFactors expected;
  };
  const double wide = 1920.0 / 1080.0;
  const Case cases[] = {
      {ScaleMode::AspectFit, 1920, 1080, 1080, 1080, {1.0, 1.0}},
      {ScaleMode::AspectFill, 1920, 1080, 1080, 1080, {wide, wide}},
      {ScaleMode::Stretch, 1920, 1080, 960, 1080, {2.0, 1.0}},
      {ScaleMode::None, 1920, 1080, 960, 540, {1.0, 1.0}},
      {ScaleMode::Stretch, 1920, 1080, 0, 540, {1.0, 1.0}},
      {ScaleMode::AspectFit, 1920, -1, 960, 540, {1.0, 1.0}},
      {static_cast<ScaleMode>(9), 1920, 1080, 960, 540, {1.0, 1.0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleModeFactors(c.mode, c.fw, c.fh, c.sw, c.sh), c.expected)
        << static_cast<int>(c.mode) << " " << c.sw << "x" << c.sh;
  }

  Motion motion;
  motion.scaleMode = ScaleMode::AspectFill;
  EXPECT_EQ(motion.EffectiveScaleMode(), ScaleMode::AspectFill);
  motion.uv.enabled = true;
  EXPECT_EQ(motion.EffectiveScaleMode(), ScaleMode::Stretch);
}

TEST(MotionStateTest, AnimatedAndIdentity) {
  Motion centred;
  centred.Reset(1280, 720);
  EXPECT_TRUE(centred.IsIdentity(1280, 720));
  EXPECT_FALSE(centred.IsIdentity(1920, 1080));
  EXPECT_FALSE(centred.IsAnimated());

  // Things identity does not look at.
  Motion loose = centred;
  loose.positionSpatialAspect = 2.0;
  loose.scaleMode = ScaleMode::Stretch;
  loose.uniformScale = false;
  loose.background = crl::Color{1, 0, 0, 1};
  loose.uv.enabled = true;
  loose.uv.velocityU.SetKeyValue(0, 5.0, Interpolation::Linear);
  EXPECT_TRUE(loose.IsIdentity(1280, 720));
  EXPECT_FALSE(loose.IsAnimated());

  struct Case {
    const char* name;
    void (*change)(Motion&);
    bool animated;
  };
  const Case cases[] = {
      {"path", [](Motion& m) { m.positionSpatial = {SpatialPositionKey{}}; }, true},
      {"position key", [](Motion& m) { m.positionY.EnsureKeyed(0); }, true},
      {"scale key", [](Motion& m) { m.scale.EnsureKeyed(0); }, true},
      {"scale width key", [](Motion& m) { m.scaleWidth.EnsureKeyed(0); }, true},
      {"rotation key", [](Motion& m) { m.rotation.EnsureKeyed(0); }, true},
      {"anchor key", [](Motion& m) { m.anchorX.EnsureKeyed(0); }, true},
      {"scale", [](Motion& m) { m.scale = Curve(99.0); }, false},
      {"rotation", [](Motion& m) { m.rotation = Curve(-0.5); }, false},
      {"off-centre anchor", [](Motion& m) { m.anchorY = Curve(0.0); }, false},
  };
  for (const Case& c : cases) {
    Motion motion = centred;
    c.change(motion);
    EXPECT_EQ(motion.IsAnimated(), c.animated) << c.name;
    EXPECT_FALSE(motion.IsIdentity(1280, 720)) << c.name;
  }
}

TEST(MotionCopyTest, CopiesShareTheirKeysUntilChanged) {
  Motion motion;
  motion.positionX.SetKeyValue(0, 1.0, Interpolation::Linear);
  motion.EnsureSpatialKey(0);
  const Motion snapshot = motion;
  EXPECT_TRUE(snapshot.positionX.keys.SharesStorageWith(motion.positionX.keys));
  EXPECT_TRUE(snapshot.positionSpatial.SharesStorageWith(motion.positionSpatial));
  motion.EnsureSpatialKey(0).outTangentX = 3.0;
  EXPECT_EQ(snapshot.positionSpatial[0].outTangentX, 0.0);
  EXPECT_NE(snapshot, motion);
}

TEST(CropTest, EmptyOnlyWhenEveryEdgeIsUnkeyedZero) {
  EXPECT_TRUE(Crop{}.IsEmpty());
  Crop right;
  right.right = Curve(0.1);
  EXPECT_FALSE(right.IsEmpty());
  Crop keyedZero;
  keyedZero.bottom.EnsureKeyed(0);
  EXPECT_FALSE(keyedZero.IsEmpty());
}

TEST(BlendModeTest, NamesRoundTripExactly) {
  for (std::int32_t i = 0; i < kBlendModeCount; ++i) {
    const auto mode = static_cast<BlendMode>(i);
    EXPECT_EQ(BlendModeFromName(BlendModeDisplayName(mode)), mode) << i;
  }
  EXPECT_EQ(BlendModeDisplayName(BlendMode::ColorDodge), u"Color Dodge");
  EXPECT_EQ(BlendModeDisplayName(BlendMode::Subtract), u"Subtract");
  EXPECT_EQ(BlendModeDisplayName(static_cast<BlendMode>(14)), u"Normal");
  EXPECT_EQ(BlendModeDisplayName(static_cast<BlendMode>(-1)), u"Normal");
  EXPECT_EQ(BlendModeFromName(u"color dodge"), BlendMode::Normal);
  EXPECT_EQ(BlendModeFromName(u"Color Dodge "), BlendMode::Normal);
  EXPECT_EQ(BlendModeFromName(u""), BlendMode::Normal);
}

}  // namespace
}  // namespace rhv::project
