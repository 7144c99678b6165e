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
    {"a track gone since the plan was made",
     [](auto& d) { return MakeTrackMoveCommand(d.sequenceId, Planned(9999, 1, 0)); }, Refuses{}},
};

TEST(TrackMoveTest, RunsOnTheProject) {
  CheckEdits(kMoves);
}

}  // namespace
}  // namespace rhv::app
