#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

#include "project/tracks/tests/track_test_support.h"
#include "project/tracks/track.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using testing::AudioClip;

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

// Audio clips keep tick precision, so the layouts read in plain ticks:
// [0, 10) id 1, [10, 20) id 2, [30, 40) id 3.
Track ThreeClips() {
  Track track(1, TrackKind::Audio, u"A1");
  EXPECT_TRUE(track.InsertClip(AudioClip(1, 0, 10)));
  EXPECT_TRUE(track.InsertClip(AudioClip(2, 10, 10)));
  EXPECT_TRUE(track.InsertClip(AudioClip(3, 30, 10)));
  return track;
}

TEST(TrackLookupTest, ClipsByTime) {
  const Track track = ThreeClips();
  const struct {
    std::int64_t tick;
    std::int32_t index;
    std::int32_t lowerBound;
  } cases[] = {{-1, -1, 0}, {0, 0, 0},   {9, 0, 1},     {10, 1, 1},   {25, -1, 2},
               {39, 2, 3},  {40, -1, 3}, {kMin, -1, 0}, {kMax, -1, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(track.ClipIndexAt(c.tick), c.index) << c.tick;
    EXPECT_EQ(track.LowerBoundIndex(c.tick), c.lowerBound) << c.tick;
    const Clip* clip = track.ClipAtTime(c.tick);
    EXPECT_EQ(clip == nullptr, c.index < 0) << c.tick;
  }
  EXPECT_EQ(track.FindClip(3)->timelineStart, 30);
  EXPECT_EQ(track.FindClip(4), nullptr);
}

// FindClip answers through the clip index, and still answers from the list itself while the
// index is out of step with it.
TEST(TrackLookupTest, FindClipWhateverStateTheIndexIsIn) {
  struct Case {
    const char* name;
    std::function<void(Track&)> change;
    std::uint64_t id;
    std::int64_t start;  // -1: not found
  };
  const Case cases[] = {
      {"in step", [](Track&) {}, 2, 10},
      {"unknown id", [](Track&) {}, 9, -1},
      {"appended on the reader's quick path", [](Track& t) { t.AppendClip(AudioClip(4, 50, 5)); },
       4, 50},
      {"added to the list without reindexing",
       [](Track& t) { t.DetachClips().push_back(std::make_shared<Clip>(AudioClip(4, 50, 5))); }, 4,
       50},
      {"removed from the list without reindexing",
       [](Track& t) { t.DetachClips().erase(t.DetachClips().begin()); }, 2, 10},
      {"renumbered without reindexing: the old id", [](Track& t) { t.MutableClipAt(1).id = 7; }, 2,
       -1},
      {"renumbered and reindexed",
       [](Track& t) {
         t.MutableClipAt(1).id = 7;
         t.RebuildClipIndex();
       },
       7, 10},
  };
  for (const Case& c : cases) {
    Track track = ThreeClips();
    c.change(track);
    const Clip* clip = track.FindClip(c.id);
    EXPECT_EQ(clip == nullptr ? -1 : clip->timelineStart, c.start) << c.name;
  }
}

TEST(TrackLookupTest, CompareClipListsFindsTheStretchThatDiffers) {
  const Track track = ThreeClips();
  const ClipList& clips = *track->clips;
  const ClipHandle other = std::make_shared<Clip>(AudioClip(9, 0, 1));
  struct Case {
    const char* name;
    ClipList after;
    ClipListChange change;
  };
  const Case cases[] = {
      {"the same clips", clips, {3, 0}},
      {"the middle clip replaced", {clips[0], other, clips[2]}, {1, 1}},
      {"the first clip replaced", {other, clips[1], clips[2]}, {0, 2}},
      {"a clip inserted", {clips[0], other, clips[1], clips[2]}, {1, 2}},
      {"a clip removed", {clips[0], clips[2]}, {1, 1}},
      {"the last clip removed", {clips[0], clips[1]}, {2, 0}},
      {"nothing left", {}, {0, 0}},
      {"nothing shared", {other}, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareClipLists(clips, c.after), c.change) << c.name;
  }
  EXPECT_EQ(CompareClipLists({}, clips), (ClipListChange{0, 0}));
}

TEST(TrackLookupTest, ClipRangeBetween) {
  const Track track = ThreeClips();
  using Range = std::pair<std::int32_t, std::int32_t>;
  EXPECT_EQ(track.ClipRangeBetween(5, 35), (Range{0, 3}));
  EXPECT_EQ(track.ClipRangeBetween(10, 30), (Range{1, 2}));
  EXPECT_EQ(track.ClipRangeBetween(20, 30), (Range{2, 2}));
  EXPECT_EQ(track.ClipRangeBetween(30, 30), (Range{0, 0}));
  EXPECT_EQ(track.ClipRangeBetween(kMin, kMax), (Range{0, 3}));
}

TEST(TrackLookupTest, ClipsRelativeTo) {
  const Track track = ThreeClips();
  EXPECT_EQ(track.ClipsRelativeTo(10, true).size(), 2u);   // ends 20 and 40
  EXPECT_EQ(track.ClipsRelativeTo(10, false).size(), 2u);  // starts 0 and 10
  EXPECT_EQ(track.ClipsRelativeTo(40, true).size(), 0u);
}

TEST(TrackLookupTest, GapAt) {
  Track track(1, TrackKind::Audio, u"A1");
  ASSERT_TRUE(track.InsertClip(AudioClip(1, 0, 10)));
  ASSERT_TRUE(track.InsertClip(AudioClip(2, 20, 10)));
  EXPECT_EQ(track.GapAt(15), (TickInterval{10, 20}));
  EXPECT_EQ(track.GapAt(10), (TickInterval{10, 20}));
  EXPECT_EQ(track.GapAt(35), std::nullopt);
  EXPECT_EQ(track.GapAt(5), std::nullopt);
  EXPECT_EQ(track.GapAt(-1), std::nullopt);

  Track late(2, TrackKind::Audio, u"A2");
  ASSERT_TRUE(late.InsertClip(AudioClip(1, 20, 10)));
  EXPECT_EQ(late.GapAt(3), (TickInterval{0, 20}));
}

TEST(TrackLookupTest, AdjacentEditPoint) {
  const Track track = ThreeClips();
  const struct {
    std::int64_t tick;
    bool forward;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {0, true, 10},
      {5, true, 10},
      {15, true, 20},
      {20, true, 30},
      {35, true, 40},
      {40, true, {}},
      {-5, true, 0},
      {35, false, 30},
      {30, false, 20},
      {12, false, 10},
      {0, false, std::nullopt},
      {45, false, 40},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(track.AdjacentEditPoint(c.tick, c.forward), c.expected)
        << c.tick << (c.forward ? " forward" : " backward");
  }
  EXPECT_EQ(Track(2, TrackKind::Audio, u"A2").AdjacentEditPoint(0, true), std::nullopt);
}

TEST(TrackLookupTest, NearestClipEdge) {
  const Track track = ThreeClips();
  EXPECT_EQ(track.NearestClipEdge(10, 0), (ClipEdge{10, 1, 2}));  // both sides of the cut
  EXPECT_EQ(track.NearestClipEdge(11, 0), std::nullopt);
  EXPECT_EQ(track.NearestClipEdge(12, 3), (ClipEdge{10, 1, 2}));
  EXPECT_EQ(track.NearestClipEdge(24, 5), (ClipEdge{20, 2, 0}));
  EXPECT_EQ(track.NearestClipEdge(25, 5), (ClipEdge{20, 2, 0}));  // a tie goes to the earlier
  EXPECT_EQ(track.NearestClipEdge(28, -4), std::nullopt);         // tolerance clamps to 0
  EXPECT_EQ(track.NearestClipEdge(41, 1), (ClipEdge{40, 3, 0}));
  // Windows at the ends of the tick range do not wrap round.
  EXPECT_EQ(track.NearestClipEdge(kMax, kMax), (ClipEdge{40, 3, 0}));
  EXPECT_EQ(track.NearestClipEdge(kMin + 1, kMax), (ClipEdge{0, 0, 1}));
  EXPECT_EQ(track.NearestClipEdge(kMin, kMax), std::nullopt);  // 2^63 away from every edge
}

TEST(TrackLookupTest, IsRangeFree) {
  const Track track = ThreeClips();
  EXPECT_TRUE(track.IsRangeFree(20, 10, 0));
  EXPECT_FALSE(track.IsRangeFree(19, 10, 0));
  EXPECT_TRUE(track.IsRangeFree(15, 10, 2));
  EXPECT_FALSE(track.IsRangeFree(20, 0, 0));
  EXPECT_TRUE(track.IsRangeFree(40, kMax, 0));  // the end passes the tick range
}

}  // namespace
}  // namespace rhv::project
