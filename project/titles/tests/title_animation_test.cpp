#include "project/titles/title_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace rhv::project {
namespace {

TitleAnimation AnimationWithProgram() {
  TitleAnimation animation;
  animation.enabled = true;
  TitleUnitGroup group;
  group.match = u"hello";
  group.treatment.scale = 1.5;
  animation.program = std::make_unique<TitleUnitProgram>(TitleUnitProgram{group});
  return animation;
}

TEST(TitleAnimationTest, CopyGivesTheCopyItsOwnProgram) {
  const TitleAnimation original = AnimationWithProgram();

  TitleAnimation copy(original);
  ASSERT_NE(copy.program, nullptr);
  EXPECT_NE(copy.program.get(), original.program.get());
  EXPECT_EQ(copy, original);
  (*copy.program)[0].match = u"changed";
  EXPECT_EQ((*original.program)[0].match, u"hello");
  EXPECT_NE(copy, original);

  TitleAnimation assigned;
  assigned = original;
  ASSERT_NE(assigned.program, nullptr);
  EXPECT_NE(assigned.program.get(), original.program.get());
  EXPECT_EQ(assigned, original);
}

TEST(TitleAnimationTest, CopyKeepsAnAbsentProgramAbsent) {
  TitleAnimation original;
  original.marks = {3, 1};
  TitleAnimation target = AnimationWithProgram();
  target = original;
  EXPECT_EQ(target.program, nullptr);
  EXPECT_EQ(target, original);
}

TEST(TitleAnimationTest, EqualityComparesProgramsByContent) {
  TitleAnimation withEmptyProgram;
  withEmptyProgram.program = std::make_unique<TitleUnitProgram>();
  EXPECT_NE(TitleAnimation(), withEmptyProgram);
  EXPECT_EQ(AnimationWithProgram(), AnimationWithProgram());
}

TEST(TitleAnimationTest, MotionIsActiveWhenAnyChannelLeavesNeutral) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::function<void(TitleMotion&)> changes[] = {
      [](TitleMotion& m) { m.offsetX = 0.1; },    [](TitleMotion& m) { m.offsetY = -0.1; },
      [](TitleMotion& m) { m.scaleX = 0.5; },     [](TitleMotion& m) { m.scaleY = 2; },
      [](TitleMotion& m) { m.rotation = 90; },    [](TitleMotion& m) { m.skewX = 10; },
      [](TitleMotion& m) { m.skewY = 10; },       [](TitleMotion& m) { m.opacity = 0; },
      [](TitleMotion& m) { m.colorMix = 0.5; },   [nan](TitleMotion& m) { m.opacity = nan; },
      [nan](TitleMotion& m) { m.offsetX = nan; },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    TitleMotion motion;
    changes[i](motion);
    EXPECT_TRUE(TitleMotionIsActive(motion)) << "change " << i;
  }

  // Order, ease, timing and colour alone move nothing.
  TitleMotion quiet;
  quiet.order = TitleUnitOrder::Shuffled;
  quiet.ease = TitleEase::OutBack;
  quiet.overlap = 1;
  quiet.syncOffset = 5;
  quiet.color = crl::Color{1, 0, 0, 1};
  EXPECT_FALSE(TitleMotionIsActive(quiet));
}

TEST(TitleAnimationTest, GroupIsActiveWithATreatmentOrASegment) {
  TitleUnitGroup group;
  group.match = u"word";
  EXPECT_FALSE(TitleUnitGroupIsActive(group));
  EXPECT_FALSE(TitleProgramHasEffect({group}));

  TitleUnitGroup scaled = group;
  scaled.treatment.scale = 1.5;
  EXPECT_TRUE(TitleUnitGroupIsActive(scaled));

  TitleUnitGroup tinted = group;
  tinted.treatment.colorEnabled = true;
  EXPECT_TRUE(TitleUnitGroupIsActive(tinted));

  TitleUnitGroup timed = group;
  timed.segments.emplace_back();
  EXPECT_TRUE(TitleUnitGroupIsActive(timed));
  EXPECT_TRUE(TitleProgramHasEffect({group, timed}));
  EXPECT_FALSE(TitleProgramHasEffect({}));
}

TEST(TitleAnimationTest, MovesUnitsAndHasActiveProgramNeedEnabled) {
  TitleAnimation animation;
  animation.preset = TitleAnimationType::WordPop;
  EXPECT_FALSE(animation.MovesUnits());
  animation.enabled = true;
  EXPECT_TRUE(animation.MovesUnits());

  animation.preset = TitleAnimationType::Still;
  EXPECT_FALSE(animation.MovesUnits());
  animation.motion.offsetY = 0.2;
  EXPECT_TRUE(animation.MovesUnits());

  animation.preset = TitleAnimationType::Pop;
  EXPECT_FALSE(animation.MovesUnits());

  TitleAnimation programmed = AnimationWithProgram();
  EXPECT_TRUE(programmed.HasActiveProgram());
  programmed.enabled = false;
  EXPECT_FALSE(programmed.HasActiveProgram());
  programmed.enabled = true;
  (*programmed.program)[0].treatment.scale = 1;
  EXPECT_FALSE(programmed.HasActiveProgram());
  EXPECT_FALSE(TitleAnimation().HasActiveProgram());
}

TEST(TitleAnimationTest, PresetPredicatesCoverEveryValue) {
  for (int32_t value = -1; value <= 20; ++value) {
    const auto preset = static_cast<TitleAnimationType>(value);
    EXPECT_EQ(TitleAnimationIsPerUnit(preset), value == 2 || (value >= 7 && value <= 18)) << value;
    EXPECT_EQ(TitleAnimationIsBoxAnimation(preset), value >= 3 && value <= 6) << value;
    EXPECT_EQ(TitleAnimationIsMarquee(preset), value == 6) << value;
    EXPECT_EQ(TitleAnimationIsTypeOn(preset), value == 1) << value;
  }
}

TEST(TitleAnimationTest, LeavingMarqueeClearsItsTiming) {
  struct Case {
    TitleAnimationType from;
    TitleAnimationType to;
    bool cleared;
  };
  const Case cases[] = {
      {TitleAnimationType::Marquee, TitleAnimationType::Pop, true},
      {TitleAnimationType::Marquee, TitleAnimationType::Still, true},
      {TitleAnimationType::Marquee, TitleAnimationType::Marquee, false},
      {TitleAnimationType::Pop, TitleAnimationType::Marquee, false},
      {TitleAnimationType::Pop, TitleAnimationType::SlideUp, false},
  };
  for (const Case& c : cases) {
    TitleAnimation animation;
    animation.preset = c.from;
    animation.begin = 10;
    animation.end = 20;
    animation.entranceDuration = 5;
    ClearMarqueeTiming(c.to, animation);
    const bool cleared =
        animation.begin == 0 && animation.end == 0 && animation.entranceDuration == 0;
    EXPECT_EQ(cleared, c.cleared) << static_cast<int>(c.from) << " to " << static_cast<int>(c.to);
    EXPECT_EQ(animation.preset, c.from);
  }
}

}  // namespace
}  // namespace rhv::project
