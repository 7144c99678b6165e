#include "graphics/model/graphic_descriptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics/testing/graphic_fixture.h"

namespace rhv::project {
namespace {

using namespace testing;  // NOLINT: the fixture's builders

std::vector<std::tuple<std::int64_t, std::int64_t, std::u16string>> Entries(
    const GraphicDefinition& def) {
  std::vector<std::tuple<std::int64_t, std::int64_t, std::u16string>> out;
  for (const GraphicTimelineEntry& e : DescribeGraphicTimeline(def))
    out.emplace_back(e.start, e.end, e.text);
  return out;
}

TEST(GraphicDescriptionsTest, TimelineHasEntranceHoldOutroAndCues) {
  GraphicDefinition def = BasicGraphic();
  const std::int64_t s = kGraphicSecond;
  def.introDuration = s;
  def.outroDuration = 2 * s;
  GraphicSoundCue whoosh;
  whoosh.name = u"Whoosh";
  whoosh.gainDb = -6;
  whoosh.eventTime = -s;
  def.sounds = {whoosh};
  using Row = std::tuple<std::int64_t, std::int64_t, std::u16string>;
  EXPECT_EQ(Entries(def), (std::vector<Row>{{0, 0, u"Whoosh plays at -6 dB."},
                                            {0, s, u"The authored entrance runs."},
                                            {s, 8 * s, u"The package holds its designed state."},
                                            {8 * s, 10 * s, u"The authored outro runs."}}));
  def.introDuration = def.outroDuration = 0;
  def.sounds[0].gainDb = 0;
  EXPECT_EQ(Entries(def), (std::vector<Row>{{0, 0, u"There is no separate authored entrance."},
                                            {0, 0, u"Whoosh plays."},
                                            {0, 10 * s, u"The package holds its designed state."},
                                            {10 * s, 10 * s, u"There is no separate authored outro."}}));
  def.defaultDuration = -5;
  def.introDuration = 3 * s;
  for (const Row& row : Entries(def)) {
    EXPECT_EQ(std::get<0>(row), 0);
    EXPECT_EQ(std::get<1>(row), 0);
  }
}

TEST(GraphicDescriptionsTest, BindingSentences) {
  GraphicDefinition def = BasicGraphic();
  AddNode(def, "title", GraphicNodeKind::Text).name = u"Title";
  AddNode(def, "unnamed", GraphicNodeKind::Rectangle).name.clear();
  GraphicParameter& size = AddParameter(def, "size", GraphicParameterKind::Number);
  size.label = u"Size";
  struct Case {
    GraphicBinding binding;
    std::u16string text;
  };
  const std::vector<Case> cases = {
      {{"size", "title", "text.size", 1, 0}, u"Size writes text.size on Title."},
      {{"size", "title", "text.size", 0.5, 12}, u"Size writes text.size on Title, scaled x0.5, offset by 12."},
      {{"size", "title", "text.margin", 3, 0}, u"Size insets Title from the frame edges."},
      {{"size", "ghost", "opacity", NAN, 0}, u"Size writes opacity on ghost, scaled xnan."},
      {{"size", "unnamed", "opacity", 1, 0}, u"Size writes opacity on unnamed."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DescribeGraphicBinding(def, size, c.binding), c.text);
  def.bindings = {cases[1].binding, {"other", "title", "opacity", 1, 0}};
  const auto parameters = DescribeGraphicParameters(def);
  ASSERT_EQ(parameters.size(), 1u);
  ASSERT_EQ(parameters[0].writes.size(), 1u);
  EXPECT_EQ(parameters[0].writes[0].text, cases[1].text);
}

TEST(GraphicDescriptionsTest, UnitSegmentsDescribeTheirMotion) {
  GraphicDefinition def = BasicGraphic();
  GraphicNode& headline = AddNode(def, "h", GraphicNodeKind::Text);
  headline.name = u"Headline";
  TitleUnitGroup words;
  words.unit = TitleUnit::Word;
  TitleSegment segment;
  segment.begin = kGraphicSecond;
  segment.motion.offsetY = 0.1;
  segment.motion.scaleX = 0.5;
  segment.motion.opacity = 0;
  segment.motion.overlap = 0.555;
  words.segments = {segment};
  TitleUnitGroup spans = words;
  spans.spans = {{0, 5}, {6, 12}};
  spans.segments[0].shape = TitleSegmentShape::Cycle;
  spans.segments[0].period = 127008000000;
  spans.segments[0].motion = TitleMotion{};
  spans.segments[0].motion.overlap = 1.7;
  headline.program = TitleUnitProgram{words, spans};
  const auto entries = DescribeGraphicTimeline(def);
  std::vector<std::u16string> texts;
  for (const auto& e : entries) texts.push_back(e.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      u"Words of Headline rise, grow and fade in, staggered with 56 percent overlap."),
            texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      u"words 1-12 of Headline hold their authored treatment, staggered with 100 "
                      u"percent overlap, cycling every 0.50 s."),
            texts.end());
  TitleMotion popped;
  popped.preset = TitleAnimationType::Pop;
  EXPECT_EQ(DescribeUnitMotion(popped), u"pop in");
  EXPECT_EQ(TitleAnimationVerb(42), u"move");
  TitleSegment marks;
  marks.timing = TitleTiming::Marks;
  marks.marks = {1};
  marks.repeat = 3;
  EXPECT_EQ(DescribeSegmentStagger(marks), u" on authored marks");
  EXPECT_EQ(DescribeSegmentRepeat(marks), u", repeated 3 times");
  marks.motion.overlap = -0.2;
  marks.marks.clear();
  marks.repeat = 0;
  EXPECT_EQ(DescribeSegmentStagger(marks), u", staggered with 0 percent overlap");
  EXPECT_EQ(DescribeSegmentRepeat(marks), u", repeating through the segment");
}

}  // namespace
}  // namespace rhv::project
