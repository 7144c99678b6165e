#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "project/tracks/tests/track_test_support.h"
#include "project/tracks/track.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using testing::AtCut;
using testing::AudioClip;
using testing::Frames;
using testing::Ids;
using testing::kFps25;
using testing::kFrame;
using testing::Spans;
using testing::VideoClip;
using Spans_t = std::vector<std::pair<std::int64_t, std::int64_t>>;

using crl::platform::testing::kMax;

Track VideoTrack() {
  return Track(1, TrackKind::Video, u"V1");
}

TEST(TrackPlacementTest, InsertClipRefusesOverlapAndEmptyClips) {
  const struct {
    std::int64_t start;
    std::int64_t length;
    bool accepted;
  } cases[] = {{10, 10, true},
               {5, 10, false},
               {20, 0, false},
               {20, -3, false},
               {kMax - 5, 10, false}};  // its end would pass the last tick
  for (const auto& c : cases) {
    Track track(1, TrackKind::Audio, u"A1");
    ASSERT_TRUE(track.InsertClip(AudioClip(1, 0, 10)));
    EXPECT_EQ(track.InsertClip(AudioClip(2, c.start, c.length)), c.accepted) << c.start;
    EXPECT_EQ(track->clips->size(), c.accepted ? 2u : 1u);
    EXPECT_TRUE(track.IsValid(kFps25));
  }
}

TEST(TrackPlacementTest, InsertClipKeepsOrderAndIndex) {
  Track track = VideoTrack();
  ASSERT_TRUE(track.InsertClip(VideoClip(3, 20, 5)));
  ASSERT_TRUE(track.InsertClip(VideoClip(1, 0, 5)));
  ASSERT_TRUE(track.InsertClip(VideoClip(2, 10, 5)));
  EXPECT_EQ(Ids(track), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(track.ClipIndexOf(3), 2);
  EXPECT_TRUE(track.IsValid(kFps25));
}

TEST(TrackPlacementTest, InsertClipsMergesOrRefusesWhole) {
  Track track = VideoTrack();
  ASSERT_TRUE(track.InsertClip(VideoClip(1, 10, 10)));
  EXPECT_TRUE(track.InsertClips({}));
  ASSERT_TRUE(track.InsertClips({VideoClip(3, 30, 5), VideoClip(2, 0, 10)}));
  EXPECT_EQ(Ids(track), (std::vector<std::uint64_t>{2, 1, 3}));
  EXPECT_TRUE(track.IsValid(kFps25));

  const testing::TrackState before = testing::Capture(track);
  EXPECT_FALSE(track.InsertClips({VideoClip(4, 40, 5), VideoClip(5, 15, 2)}));
  EXPECT_FALSE(track.InsertClips({VideoClip(6, 40, 0)}));
  EXPECT_EQ(testing::Capture(track), before);
}

TEST(TrackPlacementTest, PlaceClipOverwritingCutsAroundTheNewClip) {
  Track track = VideoTrack();
  ASSERT_TRUE(track.InsertClip(VideoClip(1, 0, 10)));
  ASSERT_TRUE(track.PlaceClipOverwriting(VideoClip(2, 5, 3), 9, kFps25));
  EXPECT_EQ(Ids(track), (std::vector<std::uint64_t>{1, 2, 9}));
  EXPECT_EQ(Spans(track),
            (Spans_t{{0, Frames(5)}, {Frames(5), Frames(8)}, {Frames(8), Frames(10)}}));
  const Clip& right = *track.FindClip(9);
  EXPECT_EQ(right.sourceIn, Frames(8));  // the right part keeps its part of the source
  EXPECT_EQ(right.sourceOut, Frames(10));
  EXPECT_TRUE(track.IsValid(kFps25));
}

TEST(TrackPlacementTest, PlaceClipOverwritingRemovesCoveredClipsAndTrimsEdges) {
  Track track = VideoTrack();
  ASSERT_TRUE(track.InsertClip(VideoClip(1, 0, 6)));
  ASSERT_TRUE(track.InsertClip(VideoClip(2, 6, 1)));
  ASSERT_TRUE(track.InsertClip(VideoClip(3, 7, 5)));
  ASSERT_TRUE(track.PlaceClipOverwriting(VideoClip(4, 4, 6), 9, kFps25));
  // Only the head of 1 and the tail of 3 remain; the tail keeps 3's own id.
  EXPECT_EQ(Ids(track), (std::vector<std::uint64_t>{1, 4, 3}));
  EXPECT_EQ(Spans(track),
            (Spans_t{{0, Frames(4)}, {Frames(4), Frames(10)}, {Frames(10), Frames(12)}}));
  EXPECT_TRUE(track.IsValid(kFps25));

  const testing::TrackState before = testing::Capture(track);
  EXPECT_FALSE(track.PlaceClipOverwriting(VideoClip(5, 0, 0), 10, kFps25));
  EXPECT_FALSE(track.PlaceClipOverwriting(VideoClip(6, 0, 2), 10, crl::Rational{-25, 1}));
  // An end past the tick range could not be ordered against the other clips.
  Clip late = VideoClip(7, 0, 2);
  late.timelineStart = kMax - Frames(1);
  EXPECT_FALSE(track.PlaceClipOverwriting(late, 10, kFps25));
  EXPECT_EQ(testing::Capture(track), before);
}

TEST(TrackPlacementTest, PlaceClipOverwritingGivesPartsTheirFades) {
  Track track = VideoTrack();
  Clip clip = VideoClip(1, 0, 10);
  clip.fadeIn = Frames(2);
  clip.fadeOut = Frames(2);
  ASSERT_TRUE(track.InsertClip(clip));
  ASSERT_TRUE(track.PlaceClipOverwriting(VideoClip(2, 1, 8), 9, kFps25));
  const Clip& left = *track.FindClip(1);
  const Clip& right = *track.FindClip(9);
  EXPECT_EQ(left.fadeIn, Frames(2));
  EXPECT_EQ(left.fadeOut, 0);
  EXPECT_EQ(right.fadeIn, 0);
  EXPECT_EQ(right.fadeOut, Frames(2));
  EXPECT_EQ(right.fadeOutBeyond, 0);  // the right part ends where the clip did
}

TEST(TrackPlacementTest, SplitClipAt) {
  Track track = VideoTrack();
  ASSERT_TRUE(track.InsertClip(VideoClip(1, 0, 10)));
  ASSERT_TRUE(track.InsertClip(VideoClip(2, 10, 10)));
  ASSERT_TRUE(
      track.PlaceTransition(AtCut(Frames(10), 1, Frames(2), TransitionAlignment::Centered, 50)));
  const testing::TrackState before = testing::Capture(track);
  EXPECT_EQ(track.SplitClipAt(0, 7, kFps25), 0u);  // at the clip's own start
  EXPECT_EQ(track.SplitClipAt(Frames(20), 7, kFps25), 0u);
  EXPECT_EQ(track.SplitClipAt(Frames(4), 7, crl::Rational{25, -1}), 0u);
  EXPECT_EQ(testing::Capture(track), before);

  EXPECT_EQ(track.SplitClipAt(Frames(4), 7, kFps25), 7u);
  EXPECT_EQ(Ids(track), (std::vector<std::uint64_t>{1, 7, 2}));
  EXPECT_EQ(Spans(track),
            (Spans_t{{0, Frames(4)}, {Frames(4), Frames(10)}, {Frames(10), Frames(20)}}));
  EXPECT_EQ(track.FindClip(7)->sourceIn, Frames(4));
  // The transition at the old end now leaves from the right part.
  EXPECT_EQ(track.FindTransition(50)->outgoingClipId, 7u);
  EXPECT_EQ(track.FindTransition(50)->incomingClipId, 2u);
  EXPECT_TRUE(track.IsValid(kFps25));
}

// Pieces of a clip whose edges lie between frames: no whole number of frames fills a piece,
// so each keeps the frames that fit in its part and never reaches into its neighbour.
TEST(TrackPlacementTest, CutsOfAnOffGridClipStayWithinTheirParts) {
  const struct {
    const char* name;
    std::function<bool(Track&)> cut;
  } cases[] = {
      {"split", [](Track& t) { return t.SplitClipAt(Frames(5), 9, kFps25) == 9; }},
      {"overwrite", [](Track& t) { return t.PlaceClipOverwriting(VideoClip(3, 5, 2), 9, kFps25); }},
  };
  for (const auto& c : cases) {
    Track track = VideoTrack();
    for (Clip clip : {VideoClip(1, 0, 10), VideoClip(2, 10, 10)}) {
      clip.timelineStart += kFrame / 2;
      ASSERT_TRUE(track.InsertClip(clip));
    }
    ASSERT_TRUE(c.cut(track)) << c.name;
    EXPECT_TRUE(track.IsValid(kFps25)) << c.name;
    const Clip& left = *track.FindClip(1);
    EXPECT_EQ(left.timelineDuration, Frames(4)) << c.name;
    EXPECT_LE(track.FindClip(9)->timelineStart + track.FindClip(9)->timelineDuration,
              Frames(10) + kFrame / 2)
        << c.name;
  }
}

TEST(TrackPlacementTest, SplitShiftsTheRightPartsKeyframes) {
  Track track = VideoTrack();
  Clip clip = VideoClip(1, 0, 10);
  clip.opacity.opacity.SetKeyValue(Frames(6), 50.0, Interpolation::Linear);
  ASSERT_TRUE(track.InsertClip(clip));
  ASSERT_EQ(track.SplitClipAt(Frames(4), 2, kFps25), 2u);
  ASSERT_EQ(track.FindClip(2)->opacity.opacity.keys.size(), 1u);
  EXPECT_EQ(track.FindClip(2)->opacity.opacity.keys[0].time, Frames(2));
  EXPECT_EQ(track.FindClip(1)->opacity.opacity.keys[0].time, Frames(6));
}

TEST(TrackPlacementTest, InsertTimeSplitsAndMovesLaterClipsAndCuts) {
  Track track = VideoTrack();
  ASSERT_TRUE(track.InsertClip(VideoClip(1, 0, 10)));
  ASSERT_TRUE(track.InsertClip(VideoClip(2, 10, 10)));
  ASSERT_TRUE(
      track.PlaceTransition(AtCut(Frames(10), 1, Frames(2), TransitionAlignment::Centered, 50)));
  track.InsertTime(Frames(5), Frames(3), 8, kFps25);
  EXPECT_EQ(Ids(track), (std::vector<std::uint64_t>{1, 8, 2}));
  EXPECT_EQ(Spans(track),
            (Spans_t{{0, Frames(5)}, {Frames(8), Frames(13)}, {Frames(13), Frames(23)}}));
  EXPECT_EQ(track.FindTransition(50)->cutPoint, Frames(13));
  track.RepairTransitions();
  EXPECT_EQ(track.FindTransition(50)->outgoingClipId, 8u);
  EXPECT_TRUE(track.IsValid(kFps25));

  const testing::TrackState before = testing::Capture(track);
  track.InsertTime(Frames(1), 0, 9, kFps25);
  track.InsertTime(Frames(1), -5, 9, kFps25);
  // A length that would carry the last clip past the tick range is refused whole.
  track.InsertTime(Frames(1), kMax - Frames(10), 9, kFps25);
  EXPECT_EQ(testing::Capture(track), before);
}

TEST(TrackPlacementTest, ShiftClipsFrom) {
  const struct {
    std::int64_t tick;
    std::int64_t offset;
    std::uint64_t except;
    bool inclusive;
    Spans_t spans;
    bool shifted = true;
  } cases[] = {
      {10, 5, 0, true, {{0, 10}, {15, 25}, {35, 45}}},
      {10, 5, 0, false, {{0, 10}, {10, 20}, {35, 45}}},
      {0, 5, 2, true, {{5, 15}, {10, 20}, {35, 45}}},
      {30, -5, 0, true, {{0, 10}, {10, 20}, {25, 35}}},
      {0, 0, 0, true, {{0, 10}, {10, 20}, {30, 40}}},
      // Would carry the last clip past the tick range: nothing moves, and the caller is told.
      {20, kMax - 20, 0, true, {{0, 10}, {10, 20}, {30, 40}}, false},
  };
  for (const auto& c : cases) {
    Track track(1, TrackKind::Audio, u"A1");
    ASSERT_TRUE(track.InsertClip(AudioClip(1, 0, 10)));
    ASSERT_TRUE(track.InsertClip(AudioClip(2, 10, 10)));
    ASSERT_TRUE(track.InsertClip(AudioClip(3, 30, 10)));
    EXPECT_EQ(track.ShiftClipsFrom(c.tick, c.offset, c.except, c.inclusive), c.shifted)
        << c.tick << " " << c.offset;
    EXPECT_EQ(Spans(track), c.spans) << c.tick << " " << c.offset;
  }
}

TEST(TrackPlacementTest, RemoveClip) {
  Track track = VideoTrack();
  ASSERT_TRUE(track.InsertClip(VideoClip(1, 0, 10)));
  ASSERT_TRUE(track.InsertClip(VideoClip(2, 10, 10)));
  EXPECT_FALSE(track.RemoveClip(3));
  EXPECT_TRUE(track.RemoveClip(1));
  EXPECT_EQ(Ids(track), (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(track.ClipIndexOf(2), 0);
  EXPECT_EQ(track.ClipIndexOf(1), -1);
  EXPECT_TRUE(track.IsValid(kFps25));
}

TEST(TrackPlacementTest, RemoveClipsOfSourceLeavesOtherKindsAndRepairs) {
  Track track = VideoTrack();
  Clip title = VideoClip(2, 10, 10);
  title.kind = ClipKind::Title;
  ASSERT_TRUE(track.InsertClip(VideoClip(1, 0, 10)));
  ASSERT_TRUE(track.InsertClip(title));
  Clip nested = VideoClip(3, 20, 10);
  nested.kind = ClipKind::Nested;
  ASSERT_TRUE(track.InsertClip(nested));
  ASSERT_TRUE(
      track.PlaceTransition(AtCut(Frames(10), 1, Frames(2), TransitionAlignment::Centered, 50)));
  EXPECT_EQ(track.RemoveClipsOfSource(5), 0u);
  EXPECT_EQ(track.RemoveClipsOfSource(100), 2u);
  EXPECT_EQ(Ids(track), (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(track.FindTransition(50), nullptr);  // its outgoing clip is gone
  EXPECT_TRUE(track.IsValid(kFps25));
}

}  // namespace
}  // namespace rhv::project
