#include "project/tracks/track.h"

#include <gtest/gtest.h>

#include "project/tracks/tests/track_test_support.h"

namespace rhv::project {
namespace {

using testing::VideoClip;

TEST(TrackTest, NewTrackHasDefaults) {
  const Track track(7, TrackKind::Audio, u"A1");
  EXPECT_EQ(track->id, 7u);
  EXPECT_EQ(track->kind, TrackKind::Audio);
  EXPECT_EQ(track->name, u"A1");
  EXPECT_TRUE(track->enabled);
  EXPECT_TRUE(track->syncLocked);
  EXPECT_TRUE(track->targeted);
  EXPECT_FALSE(track->locked);
  EXPECT_FALSE(track->muted);
  EXPECT_FALSE(track->soloed);
  EXPECT_FALSE(track->showSceneColors);
  EXPECT_EQ(track->height, 0.0f);
  ASSERT_NE(track->clips, nullptr);
  ASSERT_NE(track->clipIndex, nullptr);
  ASSERT_NE(track->transitions, nullptr);
  EXPECT_TRUE(track->clips->empty());
  EXPECT_TRUE(track->transitions->empty());
  EXPECT_TRUE(track.IsValid(testing::kFps25));
}

TEST(TrackTest, TrackFlagNumbers) {
  EXPECT_EQ(static_cast<int>(TrackFlag::Enabled), 0);
  EXPECT_EQ(static_cast<int>(TrackFlag::Locked), 1);
  EXPECT_EQ(static_cast<int>(TrackFlag::SyncLocked), 2);
  EXPECT_EQ(static_cast<int>(TrackFlag::Muted), 3);
  EXPECT_EQ(static_cast<int>(TrackFlag::Soloed), 4);
  EXPECT_EQ(static_cast<int>(TrackFlag::Targeted), 5);
}

TEST(TrackTest, CopiedRecordSharesItsLists) {
  Track track(1, TrackKind::Video, u"V1");
  ASSERT_TRUE(track.InsertClip(VideoClip(1, 0, 10)));
  const Track::Data copy = *track;
  EXPECT_EQ(copy.clips, track->clips);
  EXPECT_EQ(copy.clipIndex, track->clipIndex);
  EXPECT_EQ(copy.transitions, track->transitions);
}

TEST(TrackTest, DetachCopiesOnlyTheRecord) {
  Track track(1, TrackKind::Video, u"V1");
  ASSERT_TRUE(track.InsertClip(VideoClip(1, 0, 10)));
  const Track snapshot = track;
  EXPECT_TRUE(track.SharesDataWith(snapshot));
  track.Detach().muted = true;
  EXPECT_FALSE(track.SharesDataWith(snapshot));
  EXPECT_FALSE(snapshot->muted);
  EXPECT_EQ(track->clips, snapshot->clips);
  EXPECT_EQ(track->transitions, snapshot->transitions);
}

TEST(TrackTest, MutableClipCopiesOnlyThatClip) {
  Track track(1, TrackKind::Video, u"V1");
  ASSERT_TRUE(track.InsertClip(VideoClip(1, 0, 10)));
  ASSERT_TRUE(track.InsertClip(VideoClip(2, 10, 10)));
  const Track snapshot = track;
  Clip* clip = track.MutableClip(2);
  ASSERT_NE(clip, nullptr);
  clip->name = u"changed";
  EXPECT_NE(track->clips, snapshot->clips);
  EXPECT_EQ((*track->clips)[0], (*snapshot->clips)[0]);  // the untouched clip stays shared
  EXPECT_NE((*track->clips)[1], (*snapshot->clips)[1]);
  EXPECT_EQ((*snapshot->clips)[1]->name, u"");
  EXPECT_EQ(track->transitions, snapshot->transitions);
  // A clip already private is changed in place.
  const Clip* again = track.MutableClip(2);
  EXPECT_EQ(again, clip);
  EXPECT_EQ(track.MutableClip(99), nullptr);
}

TEST(TrackTest, AppendAndSortBuildTheIndex) {
  Track track(1, TrackKind::Video, u"V1");
  track.AppendClip(VideoClip(2, 10, 5));
  track.AppendClip(VideoClip(1, 0, 10));
  track.AppendClip(VideoClip(3, 10, 5));  // equal starts keep their order
  EXPECT_EQ(track.ClipIndexOf(1), 1);
  track.SortClips();
  EXPECT_EQ(testing::Ids(track), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(track.ClipIndexOf(1), 0);
  EXPECT_EQ(track.ClipIndexOf(3), 2);
  EXPECT_EQ(track.ClipIndexOf(4), -1);
}

}  // namespace
}  // namespace rhv::project
