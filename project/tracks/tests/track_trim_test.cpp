#include <gtest/gtest.h>

#include <limits>

#include "project/tracks/tests/track_test_support.h"
#include "project/tracks/track.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using testing::Frames;
using testing::kFps25;
using testing::VideoClip;

using crl::platform::testing::kMax;

// [0, 10) id 1 and [20, 30) id 2 frames; clip 2 shows source frames 5 to 15.
Track TwoClips() {
  Track track(1, TrackKind::Video, u"V1");
  EXPECT_TRUE(track.InsertClip(VideoClip(1, 0, 10)));
  Clip second = VideoClip(2, 20, 10);
  second.sourceIn = Frames(5);
  second.sourceOut = Frames(15);
  EXPECT_TRUE(track.InsertClip(second));
  return track;
}

TEST(TrackTrimTest, TrimClipStartRefusals) {
  const struct {
    std::uint64_t id;
    std::int64_t newStart;
    crl::Rational rate;
  } cases[] = {
      {3, Frames(21), kFps25},      // no such clip
      {2, -1, kFps25},              // before the timeline
      {2, Frames(30), kFps25},      // nothing left
      {2, Frames(29) + 1, kFps25},  // less than a frame left
      {2, Frames(9), kFps25},       // into the previous clip
      {2, Frames(21), {-25, 1}},    // a rate no sequence has
      {2, Frames(21), {1, kMax}},   // a frame longer than the tick range
      {2, Frames(21), {1, 1000000000000}},
  };
  for (const auto& c : cases) {
    Track track = TwoClips();
    const testing::TrackState before = testing::Capture(track);
    EXPECT_FALSE(track.TrimClipStart(c.id, c.newStart, c.rate)) << c.newStart;
    EXPECT_EQ(testing::Capture(track), before);
  }
}

TEST(TrackTrimTest, TrimClipStartMovesTheHeadOnly) {
  Track track = TwoClips();
  ASSERT_TRUE(track.TrimClipStart(2, Frames(17), kFps25));  // three frames of handle used
  const Clip& clip = *track.FindClip(2);
  EXPECT_EQ(clip.timelineStart, Frames(17));
  EXPECT_EQ(clip.timelineDuration, Frames(13));
  EXPECT_EQ(clip.sourceIn, Frames(2));
  EXPECT_EQ(clip.sourceOut, Frames(15));  // the last frame stays
  EXPECT_TRUE(track.IsValid(kFps25));
  ASSERT_TRUE(track.TrimClipStart(2, Frames(25), kFps25));
  EXPECT_EQ(track.FindClip(2)->sourceIn, Frames(10));
  EXPECT_TRUE(track.IsValid(kFps25));
}

TEST(TrackTrimTest, TrimClipStartShiftsKeyframesAndFades) {
  Track track(1, TrackKind::Video, u"V1");
  Clip clip = VideoClip(1, 0, 10);
  clip.fadeIn = Frames(2);
  clip.opacity.opacity.SetKeyValue(Frames(5), 50.0, Interpolation::Linear);
  ASSERT_TRUE(track.InsertClip(clip));
  ASSERT_TRUE(track.TrimClipStart(1, Frames(1), kFps25));
  EXPECT_EQ(track.FindClip(1)->fadeIn, Frames(2));  // half the ramp is left
  EXPECT_EQ(track.FindClip(1)->fadeInOffset, Frames(1));
  EXPECT_EQ(track.FindClip(1)->opacity.opacity.keys[0].time, Frames(4));
  ASSERT_TRUE(track.TrimClipStart(1, Frames(3), kFps25));
  EXPECT_EQ(track.FindClip(1)->fadeIn, 0);  // trimmed past the ramp's end
  EXPECT_EQ(track.FindClip(1)->fadeInOffset, 0);
  EXPECT_TRUE(track.IsValid(kFps25));
}

TEST(TrackTrimTest, TrimClipStartLaterByThreeFramesClearsATwoFrameFade) {
  Track track(1, TrackKind::Video, u"V1");
  Clip clip = VideoClip(1, 0, 10);
  clip.fadeIn = Frames(2);
  ASSERT_TRUE(track.InsertClip(clip));
  ASSERT_TRUE(track.TrimClipStart(1, Frames(3), kFps25));
  EXPECT_EQ(track.FindClip(1)->fadeIn, 0);
  EXPECT_EQ(track.FindClip(1)->fadeInOffset, 0);
}

TEST(TrackTrimTest, TrimClipEndRefusals) {
  const struct {
    std::uint64_t id;
    std::int64_t newEnd;
    crl::Rational rate;
  } cases[] = {
      {3, Frames(5), kFps25},     {1, Frames(0), kFps25},
      {1, Frames(1) - 1, kFps25}, {1, Frames(21), kFps25},  // into the next clip
      {1, Frames(5), {25, -1}},   {1, Frames(5), {1, kMax}},
  };
  for (const auto& c : cases) {
    Track track = TwoClips();
    const testing::TrackState before = testing::Capture(track);
    EXPECT_FALSE(track.TrimClipEnd(c.id, c.newEnd, c.rate)) << c.newEnd;
    EXPECT_EQ(testing::Capture(track), before);
  }
}

TEST(TrackTrimTest, TrimClipEndKeepsTheHead) {
  Track track = TwoClips();
  ASSERT_TRUE(track.TrimClipEnd(1, Frames(4), kFps25));
  ASSERT_TRUE(track.TrimClipEnd(2, Frames(33), kFps25));
  EXPECT_EQ(track.FindClip(1)->timelineDuration, Frames(4));
  EXPECT_EQ(track.FindClip(1)->sourceIn, 0);
  EXPECT_EQ(track.FindClip(2)->timelineStart, Frames(20));
  EXPECT_EQ(track.FindClip(2)->sourceOut, Frames(18));
  EXPECT_TRUE(track.IsValid(kFps25));
}

TEST(TrackTrimTest, TrimClipEndFades) {
  const struct {
    std::int64_t fadeOut;
    std::int64_t beyond;
    std::int64_t newEnd;
    std::int64_t expectFadeOut;
    std::int64_t expectBeyond;
  } cases[] = {
      {Frames(2), 0, Frames(8), Frames(2), 0},  // the fade-out keeps its length at the new end
      {Frames(4), Frames(1), Frames(8), Frames(4),
       Frames(3)},                              // the ramp stays where it was in time
      {Frames(4), Frames(1), Frames(7), 0, 0},  // the whole ramp was cut away
      {Frames(4), Frames(1), Frames(12), Frames(4), Frames(1)},  // longer: nothing moves
  };
  for (const auto& c : cases) {
    Track track(1, TrackKind::Video, u"V1");
    Clip clip = VideoClip(1, 0, 10);
    clip.fadeOut = c.fadeOut;
    clip.fadeOutBeyond = c.beyond;
    ASSERT_TRUE(track.InsertClip(clip));
    ASSERT_TRUE(track.TrimClipEnd(1, c.newEnd, kFps25));
    EXPECT_EQ(track.FindClip(1)->fadeOut, c.expectFadeOut) << c.newEnd;
    EXPECT_EQ(track.FindClip(1)->fadeOutBeyond, c.expectBeyond) << c.newEnd;
  }
}

TEST(TrackTrimTest, AudioClipsTrimToTheTick) {
  Track track(1, TrackKind::Audio, u"A1");
  ASSERT_TRUE(track.InsertClip(testing::AudioClip(1, 0, 100)));
  EXPECT_TRUE(track.TrimClipEnd(1, 1, kFps25));
  EXPECT_FALSE(track.TrimClipEnd(1, 0, kFps25));
  EXPECT_EQ(track.FindClip(1)->timelineDuration, 1);
}

}  // namespace
}  // namespace rhv::project
