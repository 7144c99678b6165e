#include "project/titles/title_box_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/time/rational.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

TitleAnimation BoxAnimation(TitleAnimationType preset, int64_t begin, int64_t end) {
  TitleAnimation animation;
  animation.enabled = true;
  animation.preset = preset;
  animation.begin = begin;
  animation.end = end;
  return animation;
}

TEST(TitleBoxAnimationTest, PopGrowsInAndSettles) {
  const TitleAnimation pop = BoxAnimation(TitleAnimationType::Pop, 1000, 2000);
  const TitleBoxTransform start = EvaluateBoxAnimation(pop, 1000, 5000);
  EXPECT_NEAR(start.scale, 0.55, 1e-12);
  EXPECT_EQ(start.opacity, 0);
  EXPECT_EQ(EvaluateBoxAnimation(pop, 0, 5000), start);
  EXPECT_EQ(EvaluateBoxAnimation(pop, 1250, 5000).opacity, 1);
  EXPECT_LT(EvaluateBoxAnimation(pop, 1249, 5000).opacity, 1);
  const TitleBoxTransform middle = EvaluateBoxAnimation(pop, 1500, 5000);
  EXPECT_NEAR(middle.scale, 0.55 + 0.45 * 1.0876975, 1e-12);
  EXPECT_EQ(middle.scaleX, 1);
  EXPECT_EQ(middle.offsetY, 0);
}

TEST(TitleBoxAnimationTest, BounceAndSlideUpComeFromBelow) {
  const TitleAnimation bounce = BoxAnimation(TitleAnimationType::Bounce, 0, 1000);
  const TitleBoxTransform bounceStart = EvaluateBoxAnimation(bounce, 0, 1000);
  EXPECT_NEAR(bounceStart.scale, 0.92, 1e-12);
  EXPECT_NEAR(bounceStart.offsetY, 0.14, 1e-12);
  EXPECT_EQ(bounceStart.opacity, 0);
  const TitleBoxTransform bounceMiddle = EvaluateBoxAnimation(bounce, 500, 1000);
  const double b = 7.5625 * (0.5 - 0.5454545454545454) * (0.5 - 0.5454545454545454) + 0.75;
  EXPECT_NEAR(bounceMiddle.scale, 0.92 + 0.08 * b, 1e-12);
  EXPECT_NEAR(bounceMiddle.offsetY, 0.14 * (1 - b), 1e-12);
  EXPECT_EQ(bounceMiddle.opacity, 1);
  EXPECT_NEAR(EvaluateBoxAnimation(bounce, 950, 1000).offsetY,
              0.14 * (1 - (7.5625 * 0.0045454545454546 * 0.0045454545454546 + 0.984375)), 1e-12);

  const TitleAnimation slide = BoxAnimation(TitleAnimationType::SlideUp, 0, 1000);
  const TitleBoxTransform slideMiddle = EvaluateBoxAnimation(slide, 500, 1000);
  EXPECT_NEAR(slideMiddle.opacity, 0.875, 1e-12);
  EXPECT_NEAR(slideMiddle.offsetY, 0.0175, 1e-12);
  EXPECT_EQ(slideMiddle.scale, 1);
}

TEST(TitleBoxAnimationTest, NeutralOutsideTheBoxPresetsAndAfterTheEnd) {
  for (TitleAnimationType preset :
       {TitleAnimationType::Pop, TitleAnimationType::Bounce, TitleAnimationType::SlideUp}) {
    const TitleAnimation animation = BoxAnimation(preset, 0, 1000);
    EXPECT_EQ(EvaluateBoxAnimation(animation, 1000, 1000), TitleBoxTransform{});
    EXPECT_EQ(EvaluateBoxAnimation(animation, kMax, 1000), TitleBoxTransform{});
    TitleAnimation disabled = animation;
    disabled.enabled = false;
    EXPECT_EQ(EvaluateBoxAnimation(disabled, 10, 1000), TitleBoxTransform{});
  }
  for (TitleAnimationType preset :
       {TitleAnimationType::Still, TitleAnimationType::TypeOn, TitleAnimationType::WordPop,
        static_cast<TitleAnimationType>(99)}) {
    EXPECT_EQ(EvaluateBoxAnimation(BoxAnimation(preset, 0, 1000), 10, 1000), TitleBoxTransform{});
  }
}

TEST(TitleBoxAnimationTest, ExtremeTimesStayFinite) {
  const TitleAnimation pop = BoxAnimation(TitleAnimationType::Pop, kMin, 0);
  for (int64_t t : {kMin, kMin + 1, int64_t{-1}, int64_t{0}, kMax}) {
    const TitleBoxTransform box = EvaluateBoxAnimation(pop, t, kMax);
    EXPECT_TRUE(std::isfinite(box.scale) && std::isfinite(box.opacity)) << t;
  }
  EXPECT_NEAR(EvaluateBoxAnimation(pop, kMin / 2, kMax).scale, 0.55 + 0.45 * 1.0876975, 1e-9);
}

TitleAnimation Marquee(MarqueeCadence cadence,
                       MarqueeDirection direction = MarqueeDirection::Left) {
  TitleAnimation animation;
  animation.enabled = true;
  animation.preset = TitleAnimationType::Marquee;
  animation.marquee.speed = 0.2;
  animation.marquee.pauseSeconds = 1;
  animation.marquee.cadence = cadence;
  animation.marquee.direction = direction;
  return animation;
}

double LeftTravel(const TitleAnimation& animation, double seconds, std::u16string_view text = u"",
                  double advance = 48) {
  const auto t = static_cast<int64_t>(seconds * static_cast<double>(crl::kTicksPerSecond));
  return -EvaluateMarquee(text, animation, t, 60 * crl::kTicksPerSecond, 1920, 1080, advance).offsetX;
}

TEST(TitleBoxAnimationTest, MarqueeTravelsThenPausesThenStartsAgain) {
  const TitleAnimation smooth = Marquee(MarqueeCadence::Sentence);
  EXPECT_EQ(LeftTravel(smooth, 0), 0);
  EXPECT_NEAR(LeftTravel(smooth, 2.5), 0.5, 1e-12);
  EXPECT_NEAR(LeftTravel(smooth, 4.999), 0.9998, 1e-9);
  EXPECT_EQ(LeftTravel(smooth, 5), 1);
  EXPECT_EQ(LeftTravel(smooth, 5.9), 1);
  EXPECT_EQ(LeftTravel(smooth, 6), 0);
  EXPECT_NEAR(LeftTravel(smooth, 8.5), 0.5, 1e-9);
  EXPECT_NEAR(LeftTravel(smooth, 1.0001), 0.20002, 1e-12);
}

TEST(TitleBoxAnimationTest, MarqueeCadencesStepTheTravel) {
  // 1.0001 s into a five-second pass the smooth travel is 0.20002.
  const double pixel = LeftTravel(Marquee(MarqueeCadence::Pixel), 1.0001);
  EXPECT_NEAR(pixel, 384.0 / 1920, 1e-12);
  EXPECT_NEAR(LeftTravel(Marquee(MarqueeCadence::Pixel), 1.0003), 384.0 / 1920, 1e-12);
  EXPECT_NEAR(LeftTravel(Marquee(MarqueeCadence::Pixel), 1.003), 385.0 / 1920, 1e-12);
  // Steps of 48 / 1920.
  EXPECT_NEAR(LeftTravel(Marquee(MarqueeCadence::Character), 1.0001), 0.2, 1e-12);
  // "ab cd": words of 3 and 2 characters, 2.5 on average: steps of 2.5 × 48 / 1920.
  EXPECT_NEAR(LeftTravel(Marquee(MarqueeCadence::Word), 1.0001, u"ab cd"), 0.1875, 1e-12);
  // A surrogate pair is one character: word units of 4 and 1 characters average 2.5.
  EXPECT_NEAR(
      LeftTravel(Marquee(MarqueeCadence::Word), 1.0001, u"\U0001F600\U0001F600\U0001F600 x"),
      0.1875, 1e-12);
  // Without text a word is one character.
  EXPECT_NEAR(LeftTravel(Marquee(MarqueeCadence::Word), 1.0001, u""), 0.2, 1e-12);
  // Without a usable advance a character or word cadence travels smoothly.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double advance : {0.0, -3.0, nan, std::numeric_limits<double>::infinity()}) {
    EXPECT_NEAR(LeftTravel(Marquee(MarqueeCadence::Character), 1.0001, u"", advance), 0.20002,
                1e-12);
    EXPECT_NEAR(LeftTravel(Marquee(MarqueeCadence::Word), 1.0001, u"a b", advance), 0.20002, 1e-12);
  }
  // An advance wider than the frame steps a whole pass at a time.
  EXPECT_EQ(LeftTravel(Marquee(MarqueeCadence::Character), 4.9, u"", 5000), 0);
}

TEST(TitleBoxAnimationTest, MarqueeDirectionsAndVerticalSteps) {
  const int64_t t = crl::kTicksPerSecond + crl::kTicksPerSecond / 10000;
  struct Case {
    MarqueeDirection direction;
    double offsetX, offsetY;
  };
  const Case cases[] = {
      {MarqueeDirection::Left, -384.0 / 1920, 0},
      {MarqueeDirection::Right, 384.0 / 1920, 0},
      {MarqueeDirection::Up, 0, -216.0 / 1080},
      {MarqueeDirection::Down, 0, 216.0 / 1080},
      {static_cast<MarqueeDirection>(8), -384.0 / 1920, 0},
  };
  for (const Case& c : cases) {
    const TitleBoxTransform box = EvaluateMarquee(u"", Marquee(MarqueeCadence::Pixel, c.direction),
                                                  t, 60 * crl::kTicksPerSecond, 1920, 1080, 10);
    EXPECT_NEAR(box.offsetX, c.offsetX, 1e-12) << static_cast<int>(c.direction);
    EXPECT_NEAR(box.offsetY, c.offsetY, 1e-12) << static_cast<int>(c.direction);
  }
}

TEST(TitleBoxAnimationTest, MarqueeSettingsOutOfRangeFallBack) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  TitleAnimation animation = Marquee(MarqueeCadence::Sentence);
  animation.marquee.rotation = 30;
  EXPECT_EQ(EvaluateMarquee(u"", animation, 0, crl::kTicksPerSecond, 0, 0, 0).rotation, 30);
  animation.marquee.rotation = nan;
  EXPECT_EQ(EvaluateMarquee(u"", animation, 0, crl::kTicksPerSecond, 0, 0, 0).rotation, 0);

  // A speed that is not finite is the default 0.2; speeds are held within 0.01 to 4.
  animation.marquee.pauseSeconds = 0;
  animation.marquee.speed = nan;
  EXPECT_NEAR(LeftTravel(animation, 2.5), 0.5, 1e-12);
  animation.marquee.speed = 100;
  EXPECT_NEAR(LeftTravel(animation, 0.125), 0.5, 1e-12);
  animation.marquee.speed = 0;
  EXPECT_NEAR(LeftTravel(animation, 50), 0.5, 1e-12);
  // A pause that is not finite is none; pauses are held within 0 to 60 seconds.
  animation.marquee.speed = 1;
  animation.marquee.pauseSeconds = inf;
  EXPECT_NEAR(LeftTravel(animation, 1.5), 0.5, 1e-12);
  animation.marquee.pauseSeconds = -5;
  EXPECT_NEAR(LeftTravel(animation, 1.5), 0.5, 1e-12);
  animation.marquee.pauseSeconds = 1000;
  EXPECT_EQ(LeftTravel(animation, 50), 1);
}

TEST(TitleBoxAnimationTest, MarqueeHoldsItsLastTickAndIgnoresOtherPresets) {
  TitleAnimation animation = Marquee(MarqueeCadence::Sentence);
  animation.marquee.pauseSeconds = 0;
  const int64_t length = 3 * crl::kTicksPerSecond;
  const TitleBoxTransform last = EvaluateMarquee(u"", animation, length - 1, length, 0, 0, 0);
  EXPECT_EQ(EvaluateMarquee(u"", animation, length, length, 0, 0, 0), last);
  EXPECT_EQ(EvaluateMarquee(u"", animation, kMax, length, 0, 0, 0), last);
  EXPECT_EQ(EvaluateMarquee(u"", animation, kMin, length, 0, 0, 0), TitleBoxTransform{});
  // The box animation of a marquee is its smooth travel.
  animation.marquee.cadence = MarqueeCadence::Pixel;
  EXPECT_EQ(EvaluateBoxAnimation(animation, crl::kTicksPerSecond + 1, length).offsetX,
            EvaluateMarquee(u"", animation, crl::kTicksPerSecond + 1, length, 0, 0, 0).offsetX);

  animation.enabled = false;
  EXPECT_EQ(EvaluateMarquee(u"", animation, crl::kTicksPerSecond, length, 1920, 1080, 10), TitleBoxTransform{});
  animation.enabled = true;
  animation.preset = TitleAnimationType::Pop;
  EXPECT_EQ(EvaluateMarquee(u"", animation, crl::kTicksPerSecond, length, 1920, 1080, 10), TitleBoxTransform{});
}

TEST(TitleBoxAnimationTest, MarqueeSurvivesExtremeSpansAndEmptyFrames) {
  TitleAnimation animation = Marquee(MarqueeCadence::Pixel);
  animation.begin = kMin;
  for (int64_t t : {kMin, int64_t{0}, kMax}) {
    for (int32_t extent : {0, 1, -5, std::numeric_limits<int32_t>::max()}) {
      const TitleBoxTransform box = EvaluateMarquee(u"a b", animation, t, kMax, extent, extent, 1);
      EXPECT_TRUE(std::isfinite(box.offsetX)) << t << " " << extent;
      EXPECT_GE(box.offsetX, -1);
      EXPECT_LE(box.offsetX, 0);
    }
  }
}

}  // namespace
}  // namespace rhv::project
