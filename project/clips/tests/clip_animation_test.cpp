#include <gtest/gtest.h>

#include <vector>

#include "project/clips/clip.h"
#include "project/clips/tests/clip_fixture.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using testing::kSecond;

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

EffectParam NumberParam() {
  EffectParam param;
  param.kind = EffectParamKind::Number;
  return param;
}

// One of every list that holds curves, so every branch of the visit is taken.
Clip ClipWithEveryCurve() {
  Clip clip;
  Mask mask;
  mask.optionCurves[u"Invert"] = Curve(0.0);
  MaskContour contour;
  contour.optionCurves[u"Enabled"] = Curve(1.0);
  contour.points.resize(1);
  mask.contours.push_back(contour);
  clip.masks.push_back(mask);

  EffectParam withStops = NumberParam();
  withStops.gradient.colorStops.resize(1);
  withStops.gradient.opacityStops.resize(1);
  EffectParam text = NumberParam();
  text.kind = EffectParamKind::Text;
  Effect effect;
  effect.params = {withStops, text};
  clip.effects.push_back(effect);
  clip.backdrop.params = {NumberParam()};
  clip.particle.params = {NumberParam()};
  return clip;
}

TEST(ClipAnimationTest, VisitCurvesInItsFixedOrder) {
  Clip clip = ClipWithEveryCurve();
  std::vector<const Curve*> visited;
  clip.VisitCurves([&](Curve& curve) { visited.push_back(&curve); });

  const Mask& mask = clip.masks[0];
  const MaskContour& contour = mask.contours[0];
  const EffectParam& param = clip.effects[0].params[0];
  const struct {
    size_t index;
    const Curve* curve;
  } expected[] = {
      {0, &clip.motion.positionX},
      {6, &clip.motion.anchorY},
      {7, &clip.motion.uv.offsetU},
      {13, &clip.motion.uv.rotation},
      {14, &clip.opacity.opacity},
      {15, &clip.crop.left},
      {19, &clip.audio.gainDb},
      {20, &clip.audio.pan},
      {21, &mask.feather},
      {25, &mask.optionCurves.begin()->second},
      {26, &contour.x},
      {33, &contour.blur},
      {34, &contour.optionCurves.begin()->second},
      {35, &contour.points[0].x},
      {40, &contour.points[0].outY},
      {41, &param.value},
      {42, &param.gradient.angle},
      {47, &param.gradient.colorStops[0].offset},
      {51, &param.gradient.colorStops[0].midpoint},
      {52, &param.gradient.opacityStops[0].offset},
      {54, &param.gradient.opacityStops[0].midpoint},
      {55, &clip.backdrop.params[0].value},
      {61, &clip.particle.params[0].value},
      {66, &clip.particle.params[0].gradient.aspect},
  };
  // The text parameter holds no curve and is skipped.
  ASSERT_EQ(visited.size(), 67u);
  for (const auto& e : expected)
    EXPECT_EQ(visited[e.index], e.curve) << e.index;
}

Clip KeyedTitle(std::int64_t length) {
  Clip clip;
  clip.kind = ClipKind::Title;
  clip.timelineDuration = length;
  clip.opacity.opacity.SetKeyValue(1, 0.0, Interpolation::Linear);
  clip.opacity.opacity.SetKeyValue(40, 100.0, Interpolation::Linear);
  clip.motion.positionX.SetKeyValue(40, 5.0, Interpolation::Linear);
  clip.motion.EnsureSpatialKey(40);
  TitleAnimation& animation = clip.title.animation;
  animation.enabled = true;
  animation.begin = 10;
  animation.end = 20;
  animation.entranceDuration = 30;
  animation.marks = {2, 40};
  return clip;
}

TEST(ClipAnimationTest, RetimeAnimationStretchesKeysAndTitleTimes) {
  Clip clip = KeyedTitle(150);
  clip.RetimeAnimation(100);
  EXPECT_NE(clip.opacity.opacity.FindKey(60), nullptr);
  EXPECT_NE(clip.opacity.opacity.FindKey(2), nullptr);  // 1.5 rounds away from zero
  EXPECT_NE(clip.motion.positionX.FindKey(60), nullptr);
  EXPECT_NE(clip.motion.FindSpatialKey(60), nullptr);
  const TitleAnimation& animation = clip.title.animation;
  EXPECT_EQ(animation.begin, 15);
  EXPECT_EQ(animation.end, 30);
  EXPECT_EQ(animation.entranceDuration, 45);
  EXPECT_EQ(animation.marks, (std::vector<std::int64_t>{3, 60}));
}

TEST(ClipAnimationTest, RetimeAnimationLeavesUnusableLengthsAlone) {
  for (std::int64_t previous : {std::int64_t{0}, std::int64_t{-5}, std::int64_t{150}}) {
    Clip clip = KeyedTitle(150);
    clip.RetimeAnimation(previous);
    EXPECT_NE(clip.opacity.opacity.FindKey(40), nullptr) << previous;
    EXPECT_EQ(clip.title.animation.begin, 10) << previous;
  }
  Clip empty = KeyedTitle(0);
  empty.RetimeAnimation(100);
  EXPECT_EQ(empty.title.animation.begin, 10);
}

TEST(ClipAnimationTest, RetimeAnimationAtTheTopOfTheRangeSaturates) {
  Clip clip = KeyedTitle(kMax);
  clip.title.animation.end = kMax;
  clip.RetimeAnimation(1);
  EXPECT_EQ(clip.title.animation.end, kMax);
  EXPECT_EQ(clip.title.animation.begin, kMax);
}

TEST(ClipAnimationTest, ShiftAnimationWritesTheTitleSpanOut) {
  Clip clip = KeyedTitle(10 * kSecond);
  TitleAnimation& animation = clip.title.animation;
  animation.begin = 0;
  animation.end = 0;
  animation.entranceDuration = 0;
  clip.ShiftAnimation(0);
  EXPECT_EQ(animation.begin, 0);
  EXPECT_EQ(animation.end, 10 * kSecond);
  EXPECT_EQ(animation.entranceDuration, 10 * kSecond);
  EXPECT_NE(clip.opacity.opacity.FindKey(40), nullptr);
}

TEST(ClipAnimationTest, ShiftAnimationMovesKeysAndMarks) {
  Clip clip = KeyedTitle(100);
  clip.ShiftAnimation(-30, 50);
  EXPECT_NE(clip.opacity.opacity.FindKey(10), nullptr);
  EXPECT_NE(clip.motion.FindSpatialKey(10), nullptr);
  const TitleAnimation& animation = clip.title.animation;
  EXPECT_EQ(animation.begin, -20);
  EXPECT_EQ(animation.end, -10);
  EXPECT_EQ(animation.entranceDuration, 10);
  EXPECT_EQ(animation.marks, (std::vector<std::int64_t>{-28, 10}));
}

TEST(ClipAnimationTest, ShiftAnimationSaturatesAtTheEndsOfTheRange) {
  Clip clip = KeyedTitle(100);
  clip.title.animation.begin = kMin;
  clip.title.animation.end = kMax;
  clip.ShiftAnimation(kMax);
  const TitleAnimation& animation = clip.title.animation;
  EXPECT_EQ(animation.end, kMax);
  EXPECT_EQ(animation.entranceDuration, kMax);
  EXPECT_EQ(animation.marks, (std::vector<std::int64_t>{kMax, kMax}));

  Clip other = KeyedTitle(100);
  other.ShiftAnimation(kMin);
  EXPECT_EQ(other.title.animation.marks, (std::vector<std::int64_t>{kMin + 2, kMin + 40}));
}

TEST(ClipAnimationTest, OnlyEnabledTitlesHaveTheirSpanWrittenOut) {
  Clip video = KeyedTitle(100);
  video.kind = ClipKind::Video;
  video.ShiftAnimation(0);
  EXPECT_EQ(video.title.animation.end, 20);
  EXPECT_EQ(video.title.animation.marks, (std::vector<std::int64_t>{2, 40}));

  Clip disabled = KeyedTitle(100);
  disabled.title.animation.enabled = false;
  disabled.ShiftAnimation(5);
  EXPECT_EQ(disabled.title.animation.begin, 10);
}

}  // namespace
}  // namespace rhv::project
