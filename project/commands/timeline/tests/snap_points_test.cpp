#include "project/commands/timeline/snap_points.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project {
namespace {

using testing::Frames;
using testing::TimelineProject;

SnapPointList PointsAt(std::vector<std::int64_t> ticks) {
  SnapPointList list;
  list.AddTimes(ticks, kSnapBeat);
  return list;
}

TEST(SnapPointsTest, BuildingTheTargets) {
  TimelineProject d;  // the clip over frames 0 to 100 on V1
  const std::uint64_t a1Clip = d.Place(d.audioTrackId, ClipKind::Audio, 100, 50);
  Sequence& sequence = *d.project.MutableSequence(d.sequenceId);
  sequence.Detach().playhead = Frames(100);
  sequence.Detach().workAreaIn = Frames(10);
  sequence.Detach().workAreaOut = Frames(20);
  Marker point;
  point.id = 1;
  point.time = Frames(30);
  Marker span;
  span.id = 2;
  span.time = Frames(40);
  span.duration = Frames(5);
  sequence.MutableMarkers() = {point, span};
  const auto all = kSnapClipEdge | kSnapPlayhead | kSnapMarker | kSnapPreviewRange | kSnapSequenceStart;
  EXPECT_EQ(SnapPointList::Build(d.Seq(), all, {}).Points(),
            (std::vector<SnapPoint>{{0, kSnapSequenceStart | kSnapClipEdge},
                                    {Frames(10), kSnapPreviewRange},
                                    {Frames(20), kSnapPreviewRange},
                                    {Frames(30), kSnapMarker},
                                    {Frames(40), kSnapMarker},
                                    {Frames(45), kSnapMarker},
                                    {Frames(100), kSnapClipEdge | kSnapPlayhead},
                                    {Frames(150), kSnapClipEdge}}));
  EXPECT_EQ(SnapPointList::Build(d.Seq(), kSnapClipEdge, {a1Clip}).Points(),
            (std::vector<SnapPoint>{{0, kSnapClipEdge}, {Frames(100), kSnapClipEdge}}))
      << "an excluded clip gives no edges";
  sequence.Detach().workAreaOut = Frames(10);
  EXPECT_TRUE(SnapPointList::Build(d.Seq(), kSnapPreviewRange, {}).Points().empty())
      << "an empty preview range gives nothing";
}

TEST(SnapPointsTest, AddedTimesJoinTheirTicksAndSkipNegativeOnes) {
  SnapPointList list = PointsAt({30, -5, 10});
  const std::vector<std::int64_t> more{10, 20};
  list.AddTimes(more, kSnapClipEdge);
  list.AddTimes(more, 0);
  EXPECT_EQ(list.Points(), (std::vector<SnapPoint>{{10, kSnapBeat | kSnapClipEdge},
                                                   {20, kSnapClipEdge},
                                                   {30, kSnapBeat}}));
}

TEST(SnapPointsTest, TheNearestPointWithinTheTolerance) {
  const SnapPointList list = PointsAt({100, 200});
  struct Case {
    std::int64_t tick;
    std::int64_t tolerance;
    SnapResult expected;
  };
  const Case cases[] = {
      {150, 50, {100, -50, true, {100, kSnapBeat}}},  // halfway: the earlier one
      {160, 40, {200, 40, true, {200, kSnapBeat}}},   // exactly at the tolerance
      {159, 40, {159, 0, false, {}}},                 // one tick farther
      {100, 1, {100, 0, true, {100, kSnapBeat}}},
      {120, 0, {120, 0, false, {}}},
      {-10, 200, {100, 110, true, {100, kSnapBeat}}},
      {900, 1000, {200, -700, true, {200, kSnapBeat}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(list.Nearest(c.tick, c.tolerance), c.expected) << c.tick << " within " << c.tolerance;
  EXPECT_FALSE(SnapPointList{}.Nearest(5, 10).found);
}

TEST(SnapPointsTest, ASelectionSnapsByItsClosestEdge) {
  const SnapPointList list = PointsAt({100, 300});
  const std::vector<std::int64_t> edges{0, 50};
  // Edges at 90 and 140: the first is 10 from 100; the other is 40 from nothing within 20.
  EXPECT_EQ(list.NearestForOffsets(edges, 90, 20), (SnapResult{100, 10, true, {100, kSnapBeat}}));
  // Edges at 245 and 295: the second lands closer (5 from 300).
  EXPECT_EQ(list.NearestForOffsets(edges, 245, 20), (SnapResult{250, 5, true, {300, kSnapBeat}}));
  // Edges at 95 and 305 are both 5 away: the first offset wins.
  const std::vector<std::int64_t> wide{0, 210};
  EXPECT_EQ(list.NearestForOffsets(wide, 95, 20), (SnapResult{100, 5, true, {100, kSnapBeat}}));
  EXPECT_FALSE(list.NearestForOffsets({}, 95, 20).found);
  EXPECT_EQ(list.NearestForOffsets(edges, 700, 20), (SnapResult{700, 0, false, {}}));
}

}  // namespace
}  // namespace rhv::project
