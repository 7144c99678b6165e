#include "project/file/titles/title_encoding.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "project/file/testing/file_checks.h"

namespace rhv::project {
namespace {

using testing::ExpectRoundTrip;
using testing::ParseJson;
using testing::RefusalOf;

TitleSegment BouncingSegment() {
  TitleSegment segment;
  segment.begin = 10;
  segment.end = 5;
  segment.timing = TitleTiming::Marks;
  segment.marks = {3, 3, -1};
  segment.shape = TitleSegmentShape::Cycle;
  segment.repeat = 0;
  segment.period = 44;
  segment.motion.preset = TitleAnimationType::Bounce;
  segment.motion.offsetY = 0.25;
  segment.motion.color = crl::Color{0.5f, 0, 1, 1};
  return segment;
}

TitleText BusyTitle() {
  TitleText title = MakeTitleText(TitlePreset::LowerThird, 1920, 1080, u"Hello \u00e9");
  title.fontMediaId = 42;
  title.align = TextAlign::Justify;
  title.verticalAlign = VerticalAlign::Bottom;
  title.fill = crl::Color{0.1f, 0.2f, 0.3f, 0.4f};
  title.backgroundFit = BackgroundFit::Lines;
  title.shadowEnabled = true;
  TitleAnimation& animation = title.animation;
  animation.enabled = true;
  animation.preset = TitleAnimationType::Heartbeat;
  animation.unit = TitleUnit::Line;
  animation.begin = 100;
  animation.end = 900;
  animation.entranceDuration = 800;
  animation.timing = TitleTiming::Marks;
  animation.marks = {200, 100, 200};
  animation.motion.ease = TitleEase::InOutCubic;
  animation.motion.order = TitleUnitOrder::Shuffled;
  animation.motion.seed = 4000000000u;
  animation.motion.syncOffset = -50;
  animation.marquee.direction = MarqueeDirection::Down;
  animation.marquee.speed = 1.5;
  TitleUnitGroup group;
  group.spans = {{0, 3}, {5, 2}};
  group.match = u"Hello";
  group.unit = TitleUnit::Word;
  group.treatment.colorEnabled = true;
  group.treatment.color = crl::Color{1, 0, 0, 1};
  group.treatment.scale = 1.5;
  group.segments = {BouncingSegment(), TitleSegment()};
  animation.program = std::make_unique<TitleUnitProgram>(TitleUnitProgram{group, TitleUnitGroup()});
  return title;
}

TEST(TitleEncoding, RoundTripsDefaultAndBusyTitles) {
  ExpectRoundTrip(TitleText(), WriteTitleText, ReadTitleText);
  ExpectRoundTrip(BusyTitle(), WriteTitleText, ReadTitleText);
  TitleText back;
  ASSERT_TRUE(ReadTitleText(ParseJson(WriteTitleText(BusyTitle()).Dump()), &back));
  EXPECT_EQ(back, BusyTitle());
}

TEST(TitleEncoding, EmptyObjectIsTheDefaultTitle) {
  TitleText title = BusyTitle();
  ASSERT_TRUE(ReadTitleText(ParseJson("{}"), &title));
  EXPECT_EQ(title, TitleText());
  ASSERT_TRUE(ReadTitleText(ParseJson(R"({"align": 5, "fontMediaId": -1,
      "fill": {"r": 2}, "backgroundFit": "lines"})"),
                            &title));
  EXPECT_EQ(title.align, TextAlign::Center);
  EXPECT_EQ(title.fontMediaId, 0u);
  EXPECT_EQ(title.fill, (crl::Color{1, 0, 0, 1}));
  EXPECT_EQ(title.backgroundFit, BackgroundFit::Lines);
  EXPECT_FALSE(WriteTitleText(title).Contains("fontMediaId"));
}

TEST(TitleEncoding, RefusesTitlesInOrder) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"[]", "Expected a title object."},
      {R"({"align": "Center"})", "A title has an unknown horizontal alignment."},
      {R"({"align": "Center", "verticalAlign": "up"})",
       "A title has an unknown horizontal alignment."},
      {R"({"verticalAlign": "up"})", "A title has an unknown vertical alignment."},
      {R"({"fill": null})", "Expected a color object."},
      {R"({"shadowColor": {"a": "<inf>"}})", "A color contains a non-finite component."},
      {R"({"backgroundFit": "line"})", "A title has an unknown plate fit."},
      {R"({"animation": null})", "Expected a title animation object."},
      {R"({"animation": {"entranceDuration": -1}})",
       "A title animation has a negative entrance duration."},
      {R"({"animation": {"begin": 2194698240000000001}})",
       "A title animation begin is outside the range a project can hold."},
      {R"({"animation": {"motion": []}})", "Expected a title unit motion object."},
      {R"({"animation": {"motion": {"unitDuration": -2194698240000000001}}})",
       "A title animation unit duration is outside the range a project can hold."},
      {R"({"animation": {"marquee": 1}})", "Expected a title marquee object."},
      {R"({"animation": {"program": {}}})", "A title unit program has no group list."},
      {R"({"animation": {"marks": [2194698240000000001]}})",
       "A title animation mark is outside the range a project can hold."},
  };
  for (const Case& c : cases) {
    TitleText out = BusyTitle();
    EXPECT_EQ(RefusalOf(c.text, ReadTitleText, out), c.message) << c.text;
    EXPECT_EQ(out, BusyTitle()) << c.text;
  }
}

TEST(TitleAnimationEncoding, SpanBeginAndEnd) {
  struct Case {
    const char* text;
    std::int64_t span, begin, end;
    const char* written;
  };
  const Case cases[] = {
      {R"({"entranceDuration": 254016000000, "begin": 0})", 254016000000, 0, 254016000000,
       R"({"begin":0,"enabled":false,"end":254016000000,"preset":"none","unit":"character"})"},
      {R"({"begin": 100, "end": 50})", 0, 100, 50,
       R"({"begin":100,"enabled":false,"end":0,"preset":"none","unit":"character"})"},
      {R"({"begin": 10, "end": 30, "entranceDuration": 5})", 20, 10, 30,
       R"({"begin":10,"enabled":false,"end":30,"preset":"none","unit":"character"})"},
      {"{}", 0, 0, 0, R"({"begin":0,"enabled":false,"end":0,"preset":"none","unit":"character"})"},
  };
  for (const Case& c : cases) {
    TitleAnimation animation;
    ASSERT_TRUE(ReadTitleAnimation(ParseJson(c.text), &animation)) << c.text;
    EXPECT_EQ(animation.entranceDuration, c.span) << c.text;
    EXPECT_EQ(animation.begin, c.begin) << c.text;
    EXPECT_EQ(animation.end, c.end) << c.text;
    EXPECT_EQ(WriteTitleAnimation(animation).Dump(), c.written) << c.text;
  }
}

TEST(TitleAnimationEncoding, PresetsUnitsTimingAndMarks) {
  struct Case {
    const char* preset;
    TitleAnimationType type;
  };
  const Case presets[] = {{"toonBonk", TitleAnimationType::Pop},
                          {"inkScribbleIn", TitleAnimationType::TypeOn},
                          {"argumentativeSubtitle", TitleAnimationType::TypeOn},
                          {"tooMuchEntrance", TitleAnimationType::Pop},
                          {"Typewriter", TitleAnimationType::Still},
                          {"neonPulse", TitleAnimationType::NeonPulse}};
  for (const Case& c : presets) {
    TitleAnimation animation;
    ASSERT_TRUE(ReadTitleAnimation(ParseJson(std::string(R"({"preset": ")") + c.preset + R"("})"),
                                   &animation));
    EXPECT_EQ(animation.preset, c.type) << c.preset;
  }
  EXPECT_EQ(TitleAnimationTypeName(TitleAnimationType::Pop), "pop");
  EXPECT_EQ(TitleAnimationTypeName(static_cast<TitleAnimationType>(19)), "none");

  TitleAnimation animation;
  ASSERT_TRUE(ReadTitleAnimation(ParseJson(R"({"timing": "marks", "marks": [], "unit": "line"})"),
                                 &animation));
  EXPECT_EQ(animation.timing, TitleTiming::Marks);
  EXPECT_EQ(animation.unit, TitleUnit::Line);
  EXPECT_EQ(WriteTitleAnimation(animation).Member("timing").StringOr(""), "marks");
  ASSERT_TRUE(ReadTitleAnimation(ParseJson(R"({"marks": "none"})"), &animation));
  EXPECT_TRUE(animation.marks.empty());

  std::string marks = "[";
  for (int i = 0; i < 4096; ++i)
    marks += (i ? ",1" : "1");
  ASSERT_TRUE(ReadTitleAnimation(ParseJson(R"({"marks": )" + marks + "]}"), &animation));
  EXPECT_EQ(animation.marks.size(), 4096u);
  TitleAnimation out;
  EXPECT_EQ(RefusalOf(R"({"marks": )" + marks + ",2]}", ReadTitleAnimation, out),
            "A title animation carries more marks than a project can hold.");
}

TEST(TitleUnitMotionEncoding, ReadsLenientlyAndWritesEverything) {
  TitleMotion motion;
  ASSERT_TRUE(ReadTitleUnitMotion(ParseJson(R"({"color": "white", "ease": "OutBack",
      "order": "edgesIn", "seed": -1, "overlap": 7})"),
                                  &motion));
  EXPECT_EQ(motion.color, (crl::Color{1, 1, 1, 1}));
  EXPECT_EQ(motion.ease, TitleEase::Linear);
  EXPECT_EQ(motion.order, TitleUnitOrder::EdgesIn);
  EXPECT_EQ(motion.seed, 0xffffffffu);
  EXPECT_EQ(motion.overlap, 7.0);
  EXPECT_EQ(WriteTitleUnitMotion(TitleMotion()).Size(), 17u);
  EXPECT_FALSE(ReadTitleUnitMotion(ParseJson("{}"), nullptr));
  std::string message;
  EXPECT_FALSE(ReadTitleUnitMotion(ParseJson("{}"), nullptr, &message));
  EXPECT_EQ(message, "A title unit motion has no destination.");
  // The default animation writes no motion; one with any field changed writes all of it.
  TitleAnimation animation;
  EXPECT_FALSE(WriteTitleAnimation(animation).Contains("motion"));
  animation.motion.skewY = 1;
  EXPECT_EQ(WriteTitleAnimation(animation).Member("motion").Size(), 17u);
}

TEST(TitleMarqueeEncoding, ClampsAndFallsBack) {
  struct Case {
    const char* text;
    TitleMarquee marquee;
  };
  const Case cases[] = {
      {"{}", TitleMarquee()},
      {R"({"direction": "Right", "speed": 10, "rotation": -270, "pauseSeconds": -1})",
       {MarqueeDirection::Left, MarqueeCadence::Pixel, MarqueeAlignment::Center, 4, 0, -180}},
      {R"({"direction": "up", "cadence": "sentence", "alignment": "start", "speed": 0})",
       {MarqueeDirection::Up, MarqueeCadence::Sentence, MarqueeAlignment::Start, 0.01, 0, 0}},
      {R"({"alignment": "middle", "pauseSeconds": 90, "rotation": 45})",
       {MarqueeDirection::Left, MarqueeCadence::Pixel, MarqueeAlignment::Center, 0.2, 60, 45}},
  };
  for (const Case& c : cases) {
    TitleMarquee marquee{
        MarqueeDirection::Down, MarqueeCadence::Word, MarqueeAlignment::End, 1, 1, 1};
    ASSERT_TRUE(ReadTitleMarquee(ParseJson(c.text), &marquee)) << c.text;
    EXPECT_EQ(marquee, c.marquee) << c.text;
  }
  std::string message;
  EXPECT_FALSE(ReadTitleMarquee(ParseJson("{}"), nullptr, &message));
  EXPECT_EQ(message, "A title marquee has no destination.");
  ExpectRoundTrip(
      TitleMarquee{MarqueeDirection::Right, MarqueeCadence::Word, MarqueeAlignment::End, 3, 2, -90},
      WriteTitleMarquee, ReadTitleMarquee);
  TitleAnimation animation;
  EXPECT_FALSE(WriteTitleAnimation(animation).Contains("marquee"));
}

TEST(TitleUnitProgramEncoding, GroupsSpansTreatmentsAndSegments) {
  TitleUnitProgram program{TitleUnitGroup()};
  ASSERT_TRUE(ReadTitleUnitProgram(ParseJson(R"({"groups": []})"), &program));
  EXPECT_EQ(program.size(), 1u);  // an empty list leaves the program as it was
  ASSERT_TRUE(ReadTitleUnitProgram(
      ParseJson(R"({"groups": [{"spans": [{"begin": 5, "end": 2}], "treatment": {},
                                "unit": "word", "segments": {}}]})"),
      &program));
  ASSERT_EQ(program.size(), 1u);
  EXPECT_EQ(program[0].spans, (std::vector<TitleTextUnit>{{5, 2}}));
  EXPECT_EQ(program[0].unit, TitleUnit::Word);
  EXPECT_FALSE(WriteTitleUnitGroup(program[0]).Contains("treatment"));
  ExpectRoundTrip(*BusyTitle().animation.program, WriteTitleUnitProgram, ReadTitleUnitProgram);

  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"[]", "Expected a title unit program object."},
      {"{}", "A title unit program has no group list."},
      {R"({"groups": [1]})", "Expected a title unit group object."},
      {R"({"groups": [{"spans": [[0, 3]]}]})", "A title unit group has an invalid range."},
      {R"({"groups": [{"spans": [{"begin": -1}]}]})", "A title unit group has a negative range."},
      {R"({"groups": [{"treatment": 3}]})", "Expected a title unit treatment object."},
      {R"({"groups": [{"segments": [5]}]})", "Expected a title unit segment object."},
      {R"({"groups": [{"segments": [{"repeat": -1}]}]})",
       "A title animation segment repeats a number of times a project cannot hold."},
      {R"({"groups": [{"segments": [{"repeat": 2147483648}]}]})",
       "A title animation segment repeats a number of times a project cannot hold."},
      {R"({"groups": [{"segments": [{"period": 2194698240000000001}]}]})",
       "A title animation segment period is outside the range a project can hold."},
  };
  for (const Case& c : cases) {
    TitleUnitProgram out{TitleUnitGroup()};
    EXPECT_EQ(RefusalOf(c.text, ReadTitleUnitProgram, out), c.message) << c.text;
    EXPECT_EQ(out, TitleUnitProgram{TitleUnitGroup()}) << c.text;
  }
}

TEST(TitleUnitSegmentEncoding, PresetAfterMotionAndNamesFallBack) {
  TitleSegment segment;
  ASSERT_TRUE(ReadTitleUnitSegment(ParseJson(R"({"preset": "bounce"})"), &segment));
  EXPECT_EQ(segment.motion.preset, TitleAnimationType::Bounce);
  const crl::platform::Json written = WriteTitleUnitSegment(segment);
  EXPECT_EQ(written.Member("preset").StringOr(""), "bounce");
  EXPECT_EQ(written.Member("motion").Size(), 17u);
  ASSERT_TRUE(ReadTitleUnitSegment(
      ParseJson(R"({"preset": "bounce", "motion": {"opacity": 0}, "shape": "Cycle",
                    "repeat": 0})"),
      &segment));
  EXPECT_EQ(segment.motion.preset, TitleAnimationType::Bounce);
  EXPECT_EQ(segment.motion.opacity, 0.0);
  EXPECT_EQ(segment.shape, TitleSegmentShape::Once);
  EXPECT_EQ(WriteTitleUnitSegment(segment).Member("repeat").IntOr(1), 0);
  EXPECT_FALSE(WriteTitleUnitSegment(segment).Contains("shape"));
  ExpectRoundTrip(BouncingSegment(), WriteTitleUnitSegment, ReadTitleUnitSegment);
}

TEST(TitleNames, TablesAndFallbacks) {
  EXPECT_EQ(TextAlignName(static_cast<TextAlign>(7)), "center");
  EXPECT_EQ(TextVerticalAlignName(VerticalAlign::Bottom), "bottom");
  EXPECT_EQ(TextVerticalAlignName(static_cast<VerticalAlign>(-1)), "middle");
  EXPECT_EQ(PlateFitName(static_cast<BackgroundFit>(3)), "box");
  EXPECT_EQ(TitleUnitName(static_cast<TitleUnit>(9)), "character");
  TextAlign align = TextAlign::Left;
  EXPECT_TRUE(ParseTextAlign("justify", &align));
  EXPECT_EQ(align, TextAlign::Justify);
  EXPECT_FALSE(ParseTextAlign("JUSTIFY", &align));
  EXPECT_EQ(align, TextAlign::Justify);
  VerticalAlign vertical = VerticalAlign::Top;
  EXPECT_FALSE(ParseTextVerticalAlign("Middle", &vertical));
  EXPECT_EQ(vertical, VerticalAlign::Top);
}

}  // namespace
}  // namespace rhv::project
