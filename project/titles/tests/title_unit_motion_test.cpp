#include "project/titles/title_unit_motion.h"

#include <gtest/gtest.h>

#include <limits>

#include "project/titles/title_unit_presets.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

TitleMotion RisingMotion(TitlePreState preState) {
  TitleMotion motion;
  motion.offsetY = 0.5;
  motion.preState = preState;
  return motion;
}

const TitleUnitTimes kThreeTurns = {{0, 100}, {100, 200}, {200, 300}};

TEST(TitleUnitMotionTest, EmptyWhenThereIsNothingToMove) {
  const TitleMotion motion = RisingMotion(TitlePreState::Entrance);
  EXPECT_TRUE(EvaluateUnitTransforms(u"", TitleUnit::Word, {{0, 1}}, motion, 0).empty());
  EXPECT_TRUE(EvaluateUnitTransforms(u"a", TitleUnit::Word, {}, motion, 0).empty());
  EXPECT_TRUE(EvaluateUnitTransforms(u"a", TitleUnit::Word, {{0, 1}}, TitleMotion(), 0).empty());
  // The times must match the units one for one.
  EXPECT_TRUE(EvaluateUnitTransforms(u"a b", TitleUnit::Word, {{0, 1}}, motion, 0).empty());
  EXPECT_TRUE(EvaluateUnitTransforms(u"a b", TitleUnit::Word, kThreeTurns, motion, 0).empty());
  // Every turn is over.
  EXPECT_TRUE(EvaluateUnitTransforms(u"a b c", TitleUnit::Word, kThreeTurns, motion, 300).empty());
  // A named preset moves units even when the channels are neutral.
  TitleMotion named;
  named.preset = TitleAnimationType::WordPop;
  EXPECT_EQ(EvaluateUnitTransforms(u"a b c", TitleUnit::Word, kThreeTurns, named, 0).size(), 3u);
}

TEST(TitleUnitMotionTest, EntranceUnitsWaitInTheirEntranceState) {
  const auto units = EvaluateUnitTransforms(u"a b c", TitleUnit::Word, kThreeTurns,
                                            RisingMotion(TitlePreState::Entrance), 150);
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[0], TitleUnitTransform{});
  EXPECT_DOUBLE_EQ(units[1].offsetY, 0.25);
  EXPECT_DOUBLE_EQ(units[2].offsetY, 0.5);

  const auto before = EvaluateUnitTransforms(u"a b c", TitleUnit::Word, kThreeTurns,
                                             RisingMotion(TitlePreState::Entrance), -50);
  ASSERT_EQ(before.size(), 3u);
  EXPECT_DOUBLE_EQ(before[0].offsetY, 0.5);
}

TEST(TitleUnitMotionTest, NeutralUnitsStayStillUntilTheirTurn) {
  const TitleMotion motion = RisingMotion(TitlePreState::Neutral);
  EXPECT_TRUE(EvaluateUnitTransforms(u"a b c", TitleUnit::Word, kThreeTurns, motion, -1).empty());
  const auto units = EvaluateUnitTransforms(u"a b c", TitleUnit::Word, kThreeTurns, motion, 150);
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[0], TitleUnitTransform{});
  EXPECT_DOUBLE_EQ(units[1].offsetY, 0.25);
  EXPECT_EQ(units[2], TitleUnitTransform{});
}

TEST(TitleUnitMotionTest, ProgressIsEasedAndZeroLengthTurnsJump) {
  TitleMotion motion = RisingMotion(TitlePreState::Entrance);
  motion.ease = TitleEase::OutCubic;
  const auto units =
      EvaluateUnitTransforms(u"ab", TitleUnit::Character, {{0, 100}, {50, 50}}, motion, 50);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_DOUBLE_EQ(units[0].offsetY, 0.5 * 0.125);
  // At the instant of a zero-length turn the unit is still at its entrance.
  EXPECT_DOUBLE_EQ(units[1].offsetY, 0.5);
  const auto later =
      EvaluateUnitTransforms(u"ab", TitleUnit::Character, {{0, 100}, {50, 50}}, motion, 51);
  EXPECT_EQ(later[1], TitleUnitTransform{});
}

TEST(TitleUnitMotionTest, ExtremeTurnsStayDefined) {
  const auto units = EvaluateUnitTransforms(u"a", TitleUnit::Word, {{kMin, kMax}},
                                            RisingMotion(TitlePreState::Entrance), 0);
  ASSERT_EQ(units.size(), 1u);
  EXPECT_NEAR(units[0].offsetY, 0.25, 1e-12);
}

TitleAnimation WordAnimation(TitleAnimationType preset) {
  TitleAnimation animation;
  animation.enabled = true;
  animation.preset = preset;
  animation.unit = TitleUnit::Word;
  animation.end = 1000;
  return animation;
}

TEST(TitleUnitMotionTest, AnimationStaggersItsPresetOverTheUnits) {
  const TitleAnimation reveal = WordAnimation(TitleAnimationType::RevealByUnit);
  // Turns (0, 450), (275, 725), (550, 1000).
  const auto units = EvaluateTitleUnitMotion(u"a b c", reveal, 300, 5000);
  ASSERT_EQ(units.size(), 3u);
  EXPECT_NEAR(units[0].opacity, 300.0 / 450, 1e-12);
  EXPECT_NEAR(units[1].opacity, 25.0 / 450, 1e-12);
  EXPECT_EQ(units[2].opacity, 0);
  EXPECT_TRUE(EvaluateTitleUnitMotion(u"a b c", reveal, 1000, 5000).empty());

  // Signs alternate by place in the text, whatever the order of turns.
  TitleAnimation tumble = WordAnimation(TitleAnimationType::WordTumble);
  tumble.motion.order = TitleUnitOrder::Reverse;
  const auto tumbling = EvaluateTitleUnitMotion(u"a b c", tumble, 0, 5000);
  ASSERT_EQ(tumbling.size(), 3u);
  EXPECT_EQ(tumbling[0].rotation, 150);
  EXPECT_EQ(tumbling[1].rotation, -150);
  EXPECT_EQ(tumbling, (std::vector<TitleUnitTransform>{
                          PresetUnitTransform(TitleAnimationType::WordTumble, 0, 0),
                          PresetUnitTransform(TitleAnimationType::WordTumble, 0, 1),
                          PresetUnitTransform(TitleAnimationType::WordTumble, 0, 2)}));
}

TEST(TitleUnitMotionTest, AnimationUsesMarksWhenItHasThem) {
  TitleAnimation animation = WordAnimation(TitleAnimationType::RevealByUnit);
  animation.timing = TitleTiming::Marks;
  animation.marks = {600, 200};
  const auto units = EvaluateTitleUnitMotion(u"a b", animation, 400, 5000);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_DOUBLE_EQ(units[0].opacity, 0.5);
  EXPECT_EQ(units[1].opacity, 0);
  // Marks timing without marks staggers.
  animation.marks.clear();
  EXPECT_EQ(
      EvaluateTitleUnitMotion(u"a b", animation, 400, 5000),
      EvaluateTitleUnitMotion(u"a b", WordAnimation(TitleAnimationType::RevealByUnit), 400, 5000));
}

TEST(TitleUnitMotionTest, AnimationMovesUnitsOnlyForPerUnitPresetsOrAnActiveStill) {
  for (TitleAnimationType preset :
       {TitleAnimationType::Pop, TitleAnimationType::TypeOn, TitleAnimationType::Marquee,
        TitleAnimationType::Still, static_cast<TitleAnimationType>(40)}) {
    EXPECT_TRUE(EvaluateTitleUnitMotion(u"a b", WordAnimation(preset), 10, 1000).empty())
        << static_cast<int>(preset);
  }
  TitleAnimation still = WordAnimation(TitleAnimationType::Still);
  still.motion.scaleX = 2;
  // The animation's preset replaces the motion's own.
  still.motion.preset = TitleAnimationType::CandyPop;
  const auto units = EvaluateTitleUnitMotion(u"a b", still, 0, 1000);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].scaleX, 2);
  EXPECT_EQ(units[0].colorMix, 0);

  TitleAnimation disabled = WordAnimation(TitleAnimationType::WordPop);
  disabled.enabled = false;
  EXPECT_TRUE(EvaluateTitleUnitMotion(u"a b", disabled, 10, 1000).empty());
  EXPECT_TRUE(
      EvaluateTitleUnitMotion(u"", WordAnimation(TitleAnimationType::WordPop), 10, 1000).empty());
}

}  // namespace
}  // namespace rhv::project
