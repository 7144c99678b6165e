#include <gtest/gtest.h>

#include <limits>

#include "project/tracks/tests/track_test_support.h"
#include "project/tracks/track.h"

namespace rhv::project {
namespace {

using testing::F;
using testing::kRate;
using testing::VideoClip;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// [0, 10) id 1 and [20, 30) id 2 frames; clip 2 shows source frames 5 to 15.
Track TwoClips() {
  Track track(1, TrackKind::Video, u"V1");
  EXPECT_TRUE(track.InsertClip(VideoClip(1, 0, 10)));
  Clip second = VideoClip(2, 20, 10);
  second.sourceIn = F(5);
  second.sourceOut = F(15);
  EXPECT_TRUE(track.InsertClip(second));
  return track;
}

TEST(TrackTrimTest, TrimClipStartRefusals) {
  const struct {
    std::uint64_t id;
    std::int64_t newStart;
    crl::Rational rate;
  } cases[] = {
      {3, F(21), kRate},      // no such clip
      {2, -1, kRate},         // before the timeline
      {2, F(30), kRate},      // nothing left
      {2, F(29) + 1, kRate},  // less than a frame left
      {2, F(9), kRate},       // into the previous clip
      {2, F(21), {-25, 1}},   // a rate no sequence has
      {2, F(21), {1, kMax}},  // a frame longer than the tick range
      {2, F(21), {1, 1000000000000}},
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
  ASSERT_TRUE(track.TrimClipStart(2, F(17), kRate));  // three frames of handle used
  const Clip& clip = *track.FindClip(2);
  EXPECT_EQ(clip.timelineStart, F(17));
  EXPECT_EQ(clip.timelineDuration, F(13));
  EXPECT_EQ(clip.sourceIn, F(2));
  EXPECT_EQ(clip.sourceOut, F(15));  // the last frame stays
  EXPECT_TRUE(track.IsValid(kRate));
  ASSERT_TRUE(track.TrimClipStart(2, F(25), kRate));
  EXPECT_EQ(track.FindClip(2)->sourceIn, F(10));
  EXPECT_TRUE(track.IsValid(kRate));
}

TEST(TrackTrimTest, TrimClipStartShiftsKeyframesAndFades) {
  Track track(1, TrackKind::Video, u"V1");
  Clip clip = VideoClip(1, 0, 10);
  clip.fadeIn = F(2);
  clip.opacity.opacity.SetKeyValue(F(5), 50.0, Interpolation::Linear);
  ASSERT_TRUE(track.InsertClip(clip));
  ASSERT_TRUE(track.TrimClipStart(1, F(1), kRate));
  EXPECT_EQ(track.FindClip(1)->fadeIn, F(2));  // half the ramp is left
  EXPECT_EQ(track.FindClip(1)->fadeInOffset, F(1));
  EXPECT_EQ(track.FindClip(1)->opacity.opacity.keys[0].time, F(4));
  ASSERT_TRUE(track.TrimClipStart(1, F(3), kRate));
  EXPECT_EQ(track.FindClip(1)->fadeIn, 0);  // trimmed past the ramp's end
  EXPECT_EQ(track.FindClip(1)->fadeInOffset, 0);
  EXPECT_TRUE(track.IsValid(kRate));
}

TEST(TrackTrimTest, TrimClipStartLaterByThreeFramesClearsATwoFrameFade) {
  Track track(1, TrackKind::Video, u"V1");
  Clip clip = VideoClip(1, 0, 10);
  clip.fadeIn = F(2);
  ASSERT_TRUE(track.InsertClip(clip));
  ASSERT_TRUE(track.TrimClipStart(1, F(3), kRate));
  EXPECT_EQ(track.FindClip(1)->fadeIn, 0);
  EXPECT_EQ(track.FindClip(1)->fadeInOffset, 0);
}

TEST(TrackTrimTest, TrimClipEndRefusals) {
  const struct {
    std::uint64_t id;
    std::int64_t newEnd;
    crl::Rational rate;
  } cases[] = {
      {3, F(5), kRate},     {1, F(0), kRate},
      {1, F(1) - 1, kRate}, {1, F(21), kRate},  // into the next clip
      {1, F(5), {25, -1}},  {1, F(5), {1, kMax}},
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
  ASSERT_TRUE(track.TrimClipEnd(1, F(4), kRate));
  ASSERT_TRUE(track.TrimClipEnd(2, F(33), kRate));
  EXPECT_EQ(track.FindClip(1)->timelineDuration, F(4));
  EXPECT_EQ(track.FindClip(1)->sourceIn, 0);
  EXPECT_EQ(track.FindClip(2)->timelineStart, F(20));
  EXPECT_EQ(track.FindClip(2)->sourceOut, F(18));
  EXPECT_TRUE(track.IsValid(kRate));
}

TEST(TrackTrimTest, TrimClipEndFades) {
  const struct {
    std::int64_t fadeOut;
    std::int64_t beyond;
    std::int64_t newEnd;
    std::int64_t expectFadeOut;
    std::int64_t expectBeyond;
  } cases[] = {
      {F(2), 0, F(8), F(2), 0},         // the fade-out keeps its length at the new end
      {F(4), F(1), F(8), F(4), F(3)},   // the ramp stays where it was in time
      {F(4), F(1), F(7), 0, 0},         // the whole ramp was cut away
      {F(4), F(1), F(12), F(4), F(1)},  // longer: nothing moves
  };
  for (const auto& c : cases) {
    Track track(1, TrackKind::Video, u"V1");
    Clip clip = VideoClip(1, 0, 10);
    clip.fadeOut = c.fadeOut;
    clip.fadeOutBeyond = c.beyond;
    ASSERT_TRUE(track.InsertClip(clip));
    ASSERT_TRUE(track.TrimClipEnd(1, c.newEnd, kRate));
    EXPECT_EQ(track.FindClip(1)->fadeOut, c.expectFadeOut) << c.newEnd;
    EXPECT_EQ(track.FindClip(1)->fadeOutBeyond, c.expectBeyond) << c.newEnd;
  }
}

TEST(TrackTrimTest, AudioClipsTrimToTheTick) {
  Track track(1, TrackKind::Audio, u"A1");
  ASSERT_TRUE(track.InsertClip(testing::AudioClip(1, 0, 100)));
  EXPECT_TRUE(track.TrimClipEnd(1, 1, kRate));
  EXPECT_FALSE(track.TrimClipEnd(1, 0, kRate));
  EXPECT_EQ(track.FindClip(1)->timelineDuration, 1);
}

}  // namespace
}  // namespace rhv::project
