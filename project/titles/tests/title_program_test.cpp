#include "project/titles/title_program.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "project/titles/title_unit_presets.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;
constexpr int64_t kClip = 10000;

TitleAnimation Program(std::vector<TitleUnitGroup> groups) {
  TitleAnimation animation;
  animation.enabled = true;
  animation.program = std::make_unique<TitleUnitProgram>(std::move(groups));
  return animation;
}

TitleUnitGroup MatchGroup(std::u16string match) {
  TitleUnitGroup group;
  group.match = std::move(match);
  return group;
}

TitleUnitGroup SpanGroup(std::vector<TitleTextUnit> spans) {
  TitleUnitGroup group;
  group.spans = std::move(spans);
  return group;
}

TitleUnitTransform Scaled(double scale) {
  TitleUnitTransform transform;
  transform.scaleX = scale;
  transform.scaleY = scale;
  return transform;
}

TitleSegment Rising(TitleSegmentShape shape, int64_t period, int32_t repeat) {
  TitleSegment segment;
  segment.shape = shape;
  segment.period = period;
  segment.repeat = repeat;
  segment.motion.offsetY = 0.5;
  return segment;
}

TEST(TitleProgramTest, GroupSpansComeFromSpansMatchOrUnits) {
  TitleUnitGroup spans = SpanGroup({{4, 9}, {7, 40}, {12, 20}, {3, 3}, {6, 2}});
  spans.match = u"say";
  EXPECT_EQ(TitleGroupSpans(u"say hello", spans), (std::vector<TitleTextUnit>{{4, 9}, {7, 9}}));
  EXPECT_EQ(TitleGroupSpans(u"say hello", MatchGroup(u"HELLO")),
            (std::vector<TitleTextUnit>{{4, 9}}));
  TitleUnitGroup words;
  words.unit = TitleUnit::Word;
  EXPECT_EQ(TitleGroupSpans(u"say hello", words), (std::vector<TitleTextUnit>{{0, 4}, {4, 9}}));
  EXPECT_TRUE(TitleGroupSpans(u"", words).empty());
  EXPECT_TRUE(TitleGroupSpans(u"say", SpanGroup({{5, 9}})).empty());
}

TEST(TitleProgramTest, TreatmentOfAMatchedWord) {
  TitleUnitGroup group = MatchGroup(u"hello");
  group.treatment.scale = 1.2;
  EXPECT_EQ(EvaluateTitleProgram(u"say hello", Program({group}), 0, kClip),
            (std::vector<TitleRun>{{0, 4, {}}, {4, 9, Scaled(1.2)}}));

  group.treatment.scale = 1;
  group.treatment.colorEnabled = true;
  group.treatment.color = crl::Color{1, 0, 0, 1};
  group.treatment.opacity = 0.5;
  const auto runs = EvaluateTitleProgram(u"say hello", Program({group}), 0, kClip);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].transform.colorMix, 1);
  EXPECT_EQ(runs[1].transform.color, (crl::Color{1, 0, 0, 1}));
  EXPECT_EQ(runs[1].transform.opacity, 0.5);
  EXPECT_EQ(runs[0].transform, TitleUnitTransform{});
}

TEST(TitleProgramTest, NothingToDoGivesNoRuns) {
  TitleUnitGroup treated = MatchGroup(u"hello");
  treated.treatment.scale = 2;
  TitleAnimation disabled = Program({treated});
  disabled.enabled = false;
  EXPECT_TRUE(EvaluateTitleProgram(u"hello", disabled, 0, kClip).empty());
  TitleAnimation noProgram;
  noProgram.enabled = true;
  EXPECT_TRUE(EvaluateTitleProgram(u"hello", noProgram, 0, kClip).empty());
  EXPECT_TRUE(EvaluateTitleProgram(u"", Program({treated}), 0, kClip).empty());
  EXPECT_TRUE(EvaluateTitleProgram(u"hello", Program({MatchGroup(u"hello")}), 0, kClip).empty());
  // The word is absent.
  EXPECT_TRUE(EvaluateTitleProgram(u"goodbye", Program({treated}), 0, kClip).empty());
  // Spans beyond the text win over the match and name nothing.
  TitleUnitGroup beyond = treated;
  beyond.spans = {{10, 20}};
  EXPECT_TRUE(EvaluateTitleProgram(u"hello", Program({beyond}), 0, kClip).empty());
  // A segment whose only turn is over.
  TitleUnitGroup timed = MatchGroup(u"hello");
  timed.segments = {Rising(TitleSegmentShape::Once, 0, 1)};
  EXPECT_FALSE(EvaluateTitleProgram(u"hello", Program({timed}), 100, kClip).empty());
  EXPECT_TRUE(EvaluateTitleProgram(u"hello", Program({timed}), 4500, kClip).empty());
}

TEST(TitleProgramTest, CycleSwingsOutAndBackEachPeriod) {
  TitleUnitGroup group = SpanGroup({{0, 5}});
  struct Case {
    int32_t repeat;
    int64_t t;
    double offsetY;  // -1: no runs
  };
  const Case cases[] = {
      {1, 0, -1},    {1, 500, 0.5},   {1, 250, 0.25}, {1, 1000, -1},   {1, 1250, -1},
      {2, 1000, -1}, {2, 1250, 0.25}, {2, 2250, -1},  {0, 1250, 0.25}, {0, 9500, 0.5},
  };
  for (const Case& c : cases) {
    group.segments = {Rising(TitleSegmentShape::Cycle, 1000, c.repeat)};
    const auto runs = EvaluateTitleProgram(u"hello", Program({group}), c.t, kClip);
    if (c.offsetY < 0) {
      EXPECT_TRUE(runs.empty()) << c.repeat << " at " << c.t;
    } else {
      ASSERT_EQ(runs.size(), 1u) << c.repeat << " at " << c.t;
      EXPECT_DOUBLE_EQ(runs[0].transform.offsetY, c.offsetY) << c.repeat << " at " << c.t;
    }
  }
}

TEST(TitleProgramTest, OnceRepeatsAndWaitsInItsEntranceState) {
  TitleUnitGroup group = SpanGroup({{0, 5}});
  TitleSegment segment = Rising(TitleSegmentShape::Once, 1000, 2);
  segment.begin = 2000;
  segment.end = 8000;
  group.segments = {segment};
  auto offsetAt = [&](int64_t t) {
    const auto runs = EvaluateTitleProgram(u"hello", Program({group}), t, kClip);
    return runs.empty() ? -1.0 : runs[0].transform.offsetY;
  };
  EXPECT_DOUBLE_EQ(offsetAt(0), 0.5);
  EXPECT_DOUBLE_EQ(offsetAt(2500), 0.25);
  EXPECT_DOUBLE_EQ(offsetAt(3000), 0.5);
  EXPECT_DOUBLE_EQ(offsetAt(3500), 0.25);
  EXPECT_EQ(offsetAt(4000), -1);

  group.segments[0].motion.preState = TitlePreState::Neutral;
  EXPECT_EQ(offsetAt(0), -1);
  EXPECT_DOUBLE_EQ(offsetAt(2500), 0.25);
  group.segments[0].shape = TitleSegmentShape::Cycle;
  group.segments[0].motion.preState = TitlePreState::Entrance;
  EXPECT_EQ(offsetAt(0), -1);
}

TEST(TitleProgramTest, SegmentBeforeTheAnimationCollapsesOntoItsBegin) {
  TitleUnitGroup group = SpanGroup({{0, 5}});
  TitleSegment segment = Rising(TitleSegmentShape::Once, 0, 1);
  segment.begin = 0;
  segment.end = 1000;
  group.segments = {segment};
  TitleAnimation animation = Program({group});
  animation.begin = 5000;
  for (int64_t t : {int64_t{0}, int64_t{4999}, int64_t{5000}, int64_t{6000}}) {
    EXPECT_TRUE(EvaluateTitleProgram(u"hello", animation, t, kClip).empty()) << t;
  }
  // With a period of its own it holds its entrance state until the animation begins.
  (*animation.program)[0].segments[0].period = 1000;
  const auto runs = EvaluateTitleProgram(u"hello", animation, 4000, kClip);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].transform.offsetY, 0.5);
  EXPECT_TRUE(EvaluateTitleProgram(u"hello", animation, 5000, kClip).empty());
}

TEST(TitleProgramTest, OverlappingGroupsCombineInGroupOrder) {
  TitleUnitGroup first = SpanGroup({{0, 4}});
  first.treatment.scale = 2;
  TitleUnitGroup second = SpanGroup({{2, 6}});
  second.treatment.opacity = 0.5;
  second.treatment.colorEnabled = true;
  second.treatment.color = crl::Color{0, 0, 1, 1};
  const auto runs = EvaluateTitleProgram(u"abcdefgh", Program({first, second}), 0, kClip);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0], (TitleRun{0, 2, Scaled(2)}));
  TitleUnitTransform both = Scaled(2);
  both.opacity = 0.5;
  both.colorMix = 1;
  both.color = crl::Color{0, 0, 1, 1};
  EXPECT_EQ(runs[1], (TitleRun{2, 4, both}));
  TitleUnitTransform tinted = both;
  tinted.scaleX = tinted.scaleY = 1;
  EXPECT_EQ(runs[2], (TitleRun{4, 6, tinted}));
  EXPECT_EQ(runs[3], (TitleRun{6, 8, {}}));
}

TEST(TitleProgramTest, NamedPresetsFollowSpanIndexAndMarks) {
  TitleUnitGroup group;
  group.unit = TitleUnit::Word;
  TitleSegment segment;
  segment.begin = 0;
  segment.end = 1000;
  segment.motion.preset = TitleAnimationType::SkewSlide;
  group.segments = {segment};
  // Turns (0, 450) and (550, 1000); before its turn the second word waits at its entrance.
  auto runs = EvaluateTitleProgram(u"a b", Program({group}), 0, kClip);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].transform, PresetUnitTransform(TitleAnimationType::SkewSlide, 0, 0));
  EXPECT_EQ(runs[1].transform, PresetUnitTransform(TitleAnimationType::SkewSlide, 0, 1));

  group.segments[0].timing = TitleTiming::Marks;
  group.segments[0].marks = {700, 300};
  runs = EvaluateTitleProgram(u"a b", Program({group}), 500, kClip);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].transform, PresetUnitTransform(TitleAnimationType::SkewSlide, 0.5, 0));
  EXPECT_EQ(runs[1].transform, PresetUnitTransform(TitleAnimationType::SkewSlide, 0, 1));
}

TEST(TitleProgramTest, EqualNeighboursMergeIntoOneRun) {
  TitleUnitGroup characters;
  characters.treatment.scale = 1.5;
  std::u16string text;
  for (int i = 0; i < 50000; ++i) {
    text += u"ab \U0001F600\n";
  }
  const auto runs = EvaluateTitleProgram(text, Program({characters}), 0, kClip);
  EXPECT_EQ(runs, (std::vector<TitleRun>{{0, text.size(), Scaled(1.5)}}));

  TitleUnitGroup word = MatchGroup(u"b");
  word.treatment.scale = 2;
  EXPECT_EQ(EvaluateTitleProgram(u"a b c", Program({word}), 0, kClip).size(), 3u);
}

TEST(TitleProgramTest, ExtremeTicksStayDefined) {
  TitleUnitGroup group;
  group.unit = TitleUnit::Word;
  TitleSegment cycle = Rising(TitleSegmentShape::Cycle, kMax, 0);
  cycle.begin = kMin;
  cycle.end = kMax;
  cycle.motion.syncOffset = kMax;
  TitleSegment once = Rising(TitleSegmentShape::Once, 0, -5);
  once.begin = kMax;
  once.end = kMin;
  once.timing = TitleTiming::Marks;
  once.marks = {kMin, kMax, 0};
  once.motion.unitDuration = kMax;
  group.segments = {cycle, once};
  TitleAnimation animation = Program({group});
  animation.begin = kMin;
  for (int64_t t : {kMin, kMin + 1, int64_t{-1}, int64_t{0}, kMax - 1, kMax}) {
    for (int64_t clip : {kMin, int64_t{0}, kMax}) {
      for (const TitleRun& run : EvaluateTitleProgram(u"a b c", animation, t, clip)) {
        EXPECT_LE(run.begin, run.end);
        EXPECT_LE(run.end, 5u);
      }
    }
  }
}

}  // namespace
}  // namespace rhv::project
