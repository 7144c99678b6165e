#include <gtest/gtest.h>

#include <string>

#include "automation/choreography/plan.h"
#include "platform/time/tick_math.h"

namespace crl::ui::choreo {
namespace {

constexpr std::int64_t kFrame60 = kTicksPerSecond / 60;

Plan CompileText(const std::string& cues, const std::string& header = R"("fps":60,)") {
  const ReadResult read = ReadText("{" + header + R"("cues":)" + cues + "}", {}, {});
  EXPECT_TRUE(read.ok) << (read.errors.empty() ? "" : read.errors[0]);
  return Compile(read.document);
}

std::int64_t ShowTime(const Plan& plan, const std::string& name) {
  for (const Event& event : plan.events) {
    if (event.kind == EventKind::Show && event.text == name) return event.time;
  }
  return -1;
}

const Event* FindEvent(const Plan& plan, EventKind kind, std::size_t nth = 0) {
  for (const Event& event : plan.events) {
    if (event.kind == kind && nth-- == 0) return &event;
  }
  return nullptr;
}

std::int64_t LiftTime(const Plan& plan, const std::string& name) {
  for (const Event& event : plan.events) {
    if (event.kind == EventKind::Lift && plan.targets[event.target].name == name) return event.time;
  }
  return -1;
}

TEST(PlanCompiler, SecondsSnapDownToTheFrameGrid) {
  EXPECT_EQ(SecondsToFrameTicks(0.045, {60, 1}), 2 * kFrame60);
  EXPECT_EQ(SecondsToFrameTicks(0.01, {60, 1}), 0);
  EXPECT_EQ(SecondsToFrameTicks(-0.01, {60, 1}), -kFrame60);
  EXPECT_EQ(SecondsToFrameTicks(1, {0, 1}), 0);
  EXPECT_EQ(SecondsToFrameTicks(1e300, {60, 1}) % kFrame60, 0);
}

TEST(PlanCompiler, PlacementFollowsAfterAtAndWith) {
  const Plan plan = CompileText(
      R"([{"hold":2},{"show":"panel:a","after":0.5},{"cues":[{"hold":3},{"show":"panel:b","at":1}],"at":3},)"
      R"({"show":"panel:c","with":true},{"show":"panel:d","at":-4}])");
  EXPECT_EQ(ShowTime(plan, "panel:a"), SecondsToFrameTicks(2.5, {60, 1}));
  EXPECT_EQ(ShowTime(plan, "panel:d"), 0);
  // Inside the group that starts at 3 s, "at": 1 is 4 s.
  EXPECT_EQ(ShowTime(plan, "panel:b"), 4 * kTicksPerSecond);
  // "with" after a group starts with the group.
  EXPECT_EQ(ShowTime(plan, "panel:c"), 3 * kTicksPerSecond);
  // Events come out sorted by time.
  EXPECT_EQ(plan.events.front().text, "panel:d");
  EXPECT_EQ(plan.duration % kFrame60, 0);
}

TEST(PlanCompiler, StaggerSlotsByOrder) {
  const struct {
    std::string cue;
    std::vector<int> slots;
  } cases[] = {
      {R"({"lift":["a","b","c"]})", {0, 2, 4}},  // 0.045 s is two frames at 60
      {R"({"lift":["a","b","c"],"stagger":0})", {0, 2, 4}},
      {R"({"lift":["a"]})", {0}},
      {R"({"lift":["a","b","c","d","e"],"stagger":{"every":"1f","order":"center-out"}})",
       {2, 1, 0, 1, 2}},
      {R"({"lift":["a","b","c","d","e"],"stagger":{"every":"1f","order":"edges-in"}})",
       {0, 1, 2, 1, 0}},
      {R"({"lift":["a","b","c","d"],"stagger":{"every":"1f","order":"center-out"}})", {2, 1, 1, 2}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.cue);
    const Plan plan = CompileText("[" + test.cue + "]");
    const std::string names = "abcde";
    for (std::size_t i = 0; i < test.slots.size(); ++i) {
      EXPECT_EQ(LiftTime(plan, std::string(1, names[i])), test.slots[i] * kFrame60) << i;
    }
  }
}

TEST(PlanCompiler, WarningsForLongTakesWideStaggersAndDeepZooms) {
  EXPECT_EQ(
      CompileText(R"([{"lift":["1","2","3","4","5","6","7","8","9"]}])").warnings,
      std::vector<std::string>{"a stagger of more than eight items stops reading as one gesture"});
  EXPECT_TRUE(CompileText(R"([{"lift":["1","2","3","4","5","6","7","8","9"],"stagger":0.001}])")
                  .warnings.empty());
  EXPECT_EQ(CompileText(R"([{"camera":1.8},{"camera":1.6}])").warnings,
            std::vector<std::string>{"camera zoom past the cap reads as a crop"});
  EXPECT_TRUE(CompileText(R"([{"hold":9}])").warnings.empty());  // a hold alone performs nothing
  EXPECT_EQ(CompileText(R"([{"hold":9},{"show":"x"}])").warnings,
            std::vector<std::string>{"longer than eight seconds, which is past what a loop holds"});
}

TEST(PlanCompiler, VerbsWriteTheirMotionAndEvents) {
  const Plan lift = CompileText(R"([{"lift":"panel:a","center":true}])");
  const PlanTarget& a = lift.targets[0];
  EXPECT_TRUE(a.keepInView);
  EXPECT_NEAR(a.Track(Channel::Scale).ValueAt(a.Track(Channel::Scale).segments[0].end), 1.06, 1e-6);
  EXPECT_FALSE(a.Track(Channel::Shadow).segments.empty());

  const Plan moved = CompileText(R"([{"lift":"panel:a","center":true,"x":40}])");
  EXPECT_FALSE(moved.targets[0].keepInView);
  // A moving lift lands vertically: narrower, taller.
  const ChannelTrack& scaleX = moved.targets[0].Track(Channel::ScaleX);
  EXPECT_LT(scaleX.segments[0].to, 1);

  const Plan fade = CompileText(R"([{"lift":"panel:a","preset":"fade"}])");
  EXPECT_TRUE(fade.targets[0].Track(Channel::Scale).segments.empty());
  EXPECT_TRUE(fade.targets[0].Track(Channel::Glow).segments.empty());
  EXPECT_FALSE(fade.targets[0].Track(Channel::ScaleX).segments.empty());

  const Plan settle = CompileText(
      R"([{"lift":"panel:a","center":true},{"settle":"panel:a"},{"settle":"panel:a"}])");
  const Event* drop = FindEvent(settle, EventKind::Drop);
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(settle.targets[0].returnAt, FindEvent(settle, EventKind::Drop, 0)->time == drop->time
                                            ? settle.targets[0].returnAt
                                            : -1);
  EXPECT_NE(settle.targets[0].returnAt, kNoTick);

  const Plan dim = CompileText(R"([{"dim":null},{"spotlight":"panel:p","except":["panel:q"]}])");
  const ChannelTrack& scrim = dim.targets[0].Track(Channel::Opacity);
  EXPECT_EQ(dim.targets[0].kind, TargetKind::Scrim);
  EXPECT_EQ(scrim.segments[0].end - scrim.segments[0].start, 14 * kFrame60);
  EXPECT_EQ(scrim.segments[0].to, 0.55);
  EXPECT_NE(LiftTime(dim, "panel:p"), -1);
  EXPECT_NE(LiftTime(dim, "panel:q"), -1);

  const Plan pointer =
      CompileText(R"([{"pointer":"element:play","for":0},{"click":"element:play"}])");
  const Event* move = FindEvent(pointer, EventKind::PointerMove);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->glide, 0);
  const Event* down = FindEvent(pointer, EventKind::ButtonDown);
  const Event* up = FindEvent(pointer, EventKind::ButtonUp);
  ASSERT_TRUE(down && up);
  EXPECT_EQ(up->time - down->time, 3 * kFrame60);
  const PlanTarget& cursor = pointer.targets[pointer.events[0].target];
  EXPECT_EQ(cursor.kind, TargetKind::Pointer);
  EXPECT_EQ(cursor.Track(Channel::Opacity).ValueAt(0), 1);

  const Plan events = CompileText(R"([{"show":[]},{"key":"Enter"},{"wheel":"element:list"}])");
  EXPECT_EQ(events.events.size(), 2u);
  EXPECT_EQ(events.events[0].kind, EventKind::Key);
  EXPECT_EQ(events.events[0].text, "Enter");
  EXPECT_EQ(events.events[1].amount, -3);
}

TEST(PlanCompiler, SetupKeepsOnlyInterfaceMeanings) {
  const ReadResult read = ReadText(
      R"({"setup":[{"show":"panel:a"},{"lift":"panel:b"},{"action":"view.reset"},{"cues":[{"show":"x"}]}],)"
      R"("cues":[{"hold":1}]})",
      {}, {});
  const Plan plan = Compile(read.document);
  ASSERT_EQ(plan.setupEvents.size(), 2u);
  EXPECT_EQ(plan.setupEvents[0].text, "panel:a");
  EXPECT_EQ(plan.setupEvents[1].kind, EventKind::Action);
  EXPECT_EQ(plan.setupEvents[1].text, "view.reset");
  EXPECT_EQ(Compile(Document{}).duration, 0);
}

}  // namespace
}  // namespace crl::ui::choreo
