#include "app/tracks/track_move.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::app {
namespace {

using project::TrackKind;
using project::testing::Applies;
using project::testing::CheckEdits;
using project::testing::EditCase;
using project::testing::Refuses;
using project::testing::TimelineProject;

// Video tracks V1 to V3 in storage order and a locked audio track A2 beside A1.
struct MoveProject : TimelineProject {
  std::uint64_t v3 = 0;
  std::uint64_t a2 = 0;

  MoveProject() {
    AddTrack(TrackKind::Video);
    v3 = AddTrack(TrackKind::Video);
    a2 = AddTrack(TrackKind::Audio);
    SetTrack(a2, [](project::Track::Data& t) { t.locked = true; });
  }

  std::vector<std::u16string> VideoNames() const {
    std::vector<std::u16string> names;
    for (const project::Track& track : Seq().TracksOfKind(TrackKind::Video))
      names.push_back(track->name);
    return names;
  }
};

TrackMovePlan Planned(std::uint64_t trackId, int from, int to) {
  TrackMovePlan plan;
  plan.trackId = trackId;
  plan.fromIndex = from;
  plan.toIndex = to;
  plan.valid = true;
  return plan;
}

TEST(TrackMoveTest, EmptyPlanHoldsTheEmptyValues) {
  const TrackMovePlan plan;
  EXPECT_EQ(plan.trackId, 0U);
  EXPECT_EQ(plan.kind, 0);
  EXPECT_EQ(plan.fromIndex, -1);
  EXPECT_EQ(plan.toIndex, -1);
  EXPECT_EQ(plan.fromRow, -1);
  EXPECT_EQ(plan.toRow, -1);
  EXPECT_EQ(plan.insertY, 0.0F);
  EXPECT_TRUE(plan.label.empty());
  EXPECT_TRUE(plan.refusal.empty());
  EXPECT_FALSE(plan.valid);
}

TEST(TrackMoveTest, PlansThatMoveNothingGiveNoCommand) {
  TrackMovePlan refused = Planned(7, 2, 0);
  refused.valid = false;
  refused.refusal = u"V3 is already the top row of its kind";
  TrackMovePlan refusedWithoutIndices;
  refusedWithoutIndices.trackId = 7;
  const TrackMovePlan inPlace = Planned(7, 1, 1);
  for (const TrackMovePlan& plan : {refused, refusedWithoutIndices, inPlace}) {
    EXPECT_EQ(MakeTrackMoveCommand(1, plan), nullptr) << plan.fromIndex << " to " << plan.toIndex;
  }
}

TEST(TrackMoveTest, APlannedMoveIsTheMoveTrackCommand) {
  const auto command = MakeTrackMoveCommand(1, Planned(7, 2, 0));
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->Label(), u"Move Track");
}

using Names = std::vector<std::u16string>;
const auto kVideoNames = [](const auto& d) { return d.VideoNames(); };

// Each plan runs as the callers run it: through the undo history, then undone and redone.
const EditCase<MoveProject> kMoves[] = {
    {"from index 2 to index 0",
     [](auto& d) { return MakeTrackMoveCommand(d.sequenceId, Planned(d.v3, 2, 0)); },
     Applies{kVideoNames, Names{u"V3", u"V1", u"V2"}}},
    {"the target index reaches the command unchanged and is limited there",
     [](auto& d) { return MakeTrackMoveCommand(d.sequenceId, Planned(d.videoTrackId, 0, 9)); },
     Applies{kVideoNames, Names{u"V2", u"V3", u"V1"}}},
    {"a locked track is refused when the command runs",
     [](auto& d) { return MakeTrackMoveCommand(d.sequenceId, Planned(d.a2, 1, 0)); }, Refuses{}},
    {"a plan of the bottom row up puts it on the middle row",
     [](auto& d) {
       return MakeTrackMoveCommand(d.sequenceId, PlanTrackMoveBy(d.Seq(), d.videoTrackId, -1));
     },
     Applies{kVideoNames, Names{u"V2", u"V1", u"V3"}}},
    {"a track gone since the plan was made",
     [](auto& d) { return MakeTrackMoveCommand(d.sequenceId, Planned(9999, 1, 0)); }, Refuses{}},
};

TEST(TrackMoveTest, RunsOnTheProject) {
  CheckEdits(kMoves);
}

// One sequence per case: V1 and V2 (V2 the top row), a single audio track A1, and whatever the
// case adds before planning.
struct PlanCase {
  const char* name;
  void (*prepare)(TimelineProject&);
  // Plans against the prepared sequence; the ids are read from it by kind and position.
  TrackMovePlan (*plan)(const TimelineProject&);
  std::uint64_t (*track)(const TimelineProject&);  // the plan's track, 0 for an empty plan
  int kind, fromIndex, toIndex, fromRow, toRow;
  const char16_t* label;
  const char16_t* refusal;
  bool valid;
  bool command;  // whether MakeTrackMoveCommand builds the edit
};

std::uint64_t PlanV1(const TimelineProject& d) {
  return d.TrackAt(TrackKind::Video, 0);
}
std::uint64_t PlanV2(const TimelineProject& d) {
  return d.TrackAt(TrackKind::Video, 1);
}
std::uint64_t PlanA1(const TimelineProject& d) {
  return d.TrackAt(TrackKind::Audio, 0);
}
std::uint64_t PlanNone(const TimelineProject&) {
  return 0;
}

TrackMovePlan By(const TimelineProject& d, std::uint64_t trackId, int delta) {
  return PlanTrackMoveBy(d.Seq(), trackId, delta);
}

void AddNothing(TimelineProject&) {}
void AddV3(TimelineProject& d) {
  d.AddTrack(TrackKind::Video);
}
void AddTranscript(TimelineProject& d) {
  d.AddTrack(TrackKind::Transcript);
}
void LockV1(TimelineProject& d) {
  d.SetTrack(PlanV1(d), [](project::Track::Data& t) { t.locked = true; });
}
void LockA1(TimelineProject& d) {
  d.SetTrack(PlanA1(d), [](project::Track::Data& t) { t.locked = true; });
}

constexpr int kVideo = 0;
constexpr int kAudio = 1;
constexpr int kTranscript = 2;

const PlanCase kPlans[] = {
    {"the lower of two video tracks moves up above the top one", AddNothing,
     [](const TimelineProject& d) { return By(d, PlanV1(d), -1); }, PlanV1, kVideo, 0, 1, 1, 0,
     u"Move V1 above V2", u"", true, true},
    {"the top of two video tracks moves down below the other", AddNothing,
     [](const TimelineProject& d) { return By(d, PlanV2(d), +1); }, PlanV2, kVideo, 1, 0, 0, 1,
     u"Move V2 below V1", u"", true, true},
    {"the bottom of three video tracks moves up into the middle", AddV3,
     [](const TimelineProject& d) { return By(d, PlanV1(d), -1); }, PlanV1, kVideo, 0, 1, 2, 1,
     u"Move V1 below V3", u"", true, true},
    {"the top row cannot move up", AddNothing,
     [](const TimelineProject& d) { return By(d, PlanV2(d), -1); }, PlanV2, kVideo, -1, -1, -1, -1,
     u"", u"V2 is already the top row of its kind", false, false},
    {"the bottom row cannot move down", AddNothing,
     [](const TimelineProject& d) { return By(d, PlanV1(d), +1); }, PlanV1, kVideo, -1, -1, -1, -1,
     u"", u"V1 is already the bottom row of its kind", false, false},
    {"a move of several rows past the top is refused as the top row", AddV3,
     [](const TimelineProject& d) { return By(d, PlanV2(d), -2); }, PlanV2, kVideo, -1, -1, -1, -1,
     u"", u"V2 is already the top row of its kind", false, false},
    {"a single audio track moving up has nowhere to go", AddNothing,
     [](const TimelineProject& d) { return By(d, PlanA1(d), -1); }, PlanA1, kAudio, -1, -1, -1, -1,
     u"", u"There is only one audio track, so A1 has nowhere to go", false, false},
    {"a single audio track moving down has nowhere to go", AddNothing,
     [](const TimelineProject& d) { return By(d, PlanA1(d), +1); }, PlanA1, kAudio, -1, -1, -1, -1,
     u"", u"There is only one audio track, so A1 has nowhere to go", false, false},
    {"a single transcript track names its kind", AddTranscript,
     [](const TimelineProject& d) { return By(d, d.TrackAt(TrackKind::Transcript, 0), +1); },
     [](const TimelineProject& d) { return d.TrackAt(TrackKind::Transcript, 0); }, kTranscript, -1,
     -1, -1, -1, u"", u"There is only one transcript track, so Transcript 1 has nowhere to go",
     false, false},
    {"a locked track asks to be unlocked, though it could move", LockV1,
     [](const TimelineProject& d) { return By(d, PlanV1(d), -1); }, PlanV1, kVideo, -1, -1, -1, -1,
     u"", u"Unlock V1 before moving it", false, false},
    {"a locked single track asks to be unlocked before anything else", LockA1,
     [](const TimelineProject& d) { return By(d, PlanA1(d), +1); }, PlanA1, kAudio, -1, -1, -1, -1,
     u"", u"Unlock A1 before moving it", false, false},
    {"a missing track gives an empty plan", AddNothing,
     [](const TimelineProject& d) { return By(d, 9999, -1); }, PlanNone, kVideo, -1, -1, -1, -1,
     u"", u"", false, false},
    {"a plan onto its own row stays where it is and builds no command", AddNothing,
     [](const TimelineProject& d) {
       return MakeTrackMovePlan(d.Seq(), d.TrackById(PlanV1(d)), kVideo, 1, 1, 2);
     },
     PlanV1, kVideo, 0, 0, 1, 1, u"V1 stays where it is", u"", true, false},
    {"a target row past the rows is clamped to the last row", AddV3,
     [](const TimelineProject& d) {
       return MakeTrackMovePlan(d.Seq(), d.TrackById(d.TrackAt(TrackKind::Video, 2)), kVideo, 0, 9,
                                3);
     },
     [](const TimelineProject& d) { return d.TrackAt(TrackKind::Video, 2); }, kVideo, 2, 0, 0, 2,
     u"Move V3 below V1", u"", true, true},
};

TEST(TrackMoveTest, PlansMovesByRows) {
  for (const PlanCase& c : kPlans) {
    SCOPED_TRACE(c.name);
    TimelineProject d;
    d.AddTrack(TrackKind::Video);
    c.prepare(d);
    const TrackMovePlan plan = c.plan(d);
    EXPECT_EQ(plan.trackId, c.track(d));
    EXPECT_EQ(plan.kind, c.kind);
    EXPECT_EQ(plan.fromIndex, c.fromIndex);
    EXPECT_EQ(plan.toIndex, c.toIndex);
    EXPECT_EQ(plan.fromRow, c.fromRow);
    EXPECT_EQ(plan.toRow, c.toRow);
    EXPECT_EQ(plan.insertY, 0.0F);
    EXPECT_EQ(plan.label, c.label);
    EXPECT_EQ(plan.refusal, c.refusal);
    EXPECT_EQ(plan.valid, c.valid);
    EXPECT_EQ(MakeTrackMoveCommand(d.sequenceId, plan) != nullptr, c.command);
  }
}

}  // namespace
}  // namespace rhv::app
