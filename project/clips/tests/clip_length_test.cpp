#include <gtest/gtest.h>

#include "project/clips/clip.h"
#include "project/clips/tests/clip_fixture.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using testing::kFps25;
using testing::kFrame;
using testing::kNoGrid;
using testing::kSecond;
using testing::MakeClip;

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

TEST(ClipLengthTest, SnappedTimelineDuration) {
  const struct {
    const char* name;
    ClipKind kind;
    crl::Rational speed;
    crl::Rational frameRate;
    std::int64_t source;
    std::int64_t expected;
  } cases[] = {
      {"one tick is one frame", ClipKind::Video, {1, 1}, kFps25, 1, kFrame},
      {"audio keeps ticks", ClipKind::Audio, {1, 1}, kFps25, 1, 1},
      {"whole frames stay", ClipKind::Video, {1, 1}, kFps25, 2 * kFrame, 2 * kFrame},
      {"a tick more is a frame more", ClipKind::Video, {1, 1}, kFps25, 2 * kFrame + 1, 3 * kFrame},
      // 23092363636 goes 11 times into a second with a remainder: 12 frames, converted
      // from the exact rate, not 12 × 23092363636.
      {"11 fps", ClipKind::Title, {1, 1}, {11, 1}, kSecond, 277108363636},
      {"no grid", ClipKind::Video, {1, 1}, kNoGrid, 5, 5},
      {"zero numerator", ClipKind::Video, {1, 1}, {0, 0}, 5, 5},
      {"negative rate has no grid", ClipKind::Video, {1, 1}, {-25, 1}, 5, 5},
      {"signs that cancel", ClipKind::Video, {1, 1}, {-25, -1}, 5, kFrame},
      {"empty source", ClipKind::Video, {1, 1}, kFps25, 0, 0},
      {"negative source", ClipKind::Audio, {1, 1}, kFps25, kMin, 0},
      {"double speed", ClipKind::Video, {2, 1}, kFps25, 10 * kSecond, 5 * kSecond},
      {"negative speed", ClipKind::Video, {-1, 1}, kFps25, kSecond, 0},
      {"zero speed converts nothing", ClipKind::Audio, {0, 1}, kFps25, 7, 7},
      {"rounds to nothing", ClipKind::Audio, {3, 1}, kFps25, 1, 0},
      {"very slow saturates", ClipKind::Audio, {1, kMax}, kFps25, 2, kMax},
      // den × 254016000000 passes 64 bits; the frame comes from the 128-bit product.
      {"huge denominator",
       ClipKind::Video,
       {1, 1},
       {13, 36310202},
       2 * 709490174710153846 + 1,
       2128470524130461538},
      {"frame beyond the tick range", ClipKind::Video, {1, 1}, {1, kMax}, 1, kMax},
      {"frame rounds to no tick", ClipKind::Video, {1, 1}, {kMax, 1}, 3, 3},
      {"last frame saturates", ClipKind::Video, {1, 1}, kFps25, kMax, kMax},
  };
  for (const auto& c : cases) {
    Clip clip;
    clip.kind = c.kind;
    clip.speed.rate = c.speed;
    EXPECT_EQ(clip.SnappedTimelineDuration(c.source, c.frameRate), c.expected) << c.name;
  }
}

TEST(ClipLengthTest, UpdateTimelineDurationFollowsTheRangeAndClampsFades) {
  Clip clip = MakeClip(0, 10 * kSecond, 0, 0, {2, 1});
  clip.fadeIn = 20 * kSecond;
  clip.UpdateTimelineDuration(kFps25);
  EXPECT_EQ(clip.timelineDuration, 5 * kSecond);
  EXPECT_EQ(clip.fadeIn, 5 * kSecond);

  Clip widest = MakeClip(kMin, kMax, 0, 0);
  widest.UpdateTimelineDuration(kFps25);
  EXPECT_EQ(widest.timelineDuration, kMax);
  Clip inverted = MakeClip(kMax, kMin, 0, 0);
  inverted.UpdateTimelineDuration(kFps25);
  EXPECT_EQ(inverted.timelineDuration, 0);
}

TEST(ClipLengthTest, LargestSourceLengthWithin) {
  const Clip clip = MakeClip(0, 1, 0, 1);
  EXPECT_EQ(clip.LargestSourceLengthWithin(kFrame, 3 * kFrame, kFps25), kFrame);
  EXPECT_EQ(clip.LargestSourceLengthWithin(kFrame - 1, 3 * kFrame, kFps25), 0);
  EXPECT_EQ(clip.LargestSourceLengthWithin(kMax, 3 * kFrame, kFps25), 3 * kFrame);
  EXPECT_EQ(clip.LargestSourceLengthWithin(kMax, kMin, kFps25), 1);
}

TEST(ClipLengthTest, SourceLengthForDuration) {
  Clip slow = MakeClip(0, 1, 0, 1, {1, 3});
  slow.kind = ClipKind::Audio;
  Clip fast = MakeClip(0, 1, 0, 1, {3, 1});
  const struct {
    const char* name;
    const Clip& clip;
    std::int64_t wanted;
    crl::Rational frameRate;
    std::int64_t expected;
  } cases[] = {
      {"whole frames", MakeClip(0, 1, 0, 1), 2 * kFrame, kFps25, 2 * kFrame},
      {"between frames", MakeClip(0, 1, 0, 1), 2 * kFrame - 1, kFps25, 0},
      {"exact ticks at a third speed", slow, 6, kFps25, 2},
      {"no source length gives it", slow, 4, kFps25, 0},
      {"doubling finds no exact length", slow, 7, kNoGrid, 0},
      {"nothing wanted", MakeClip(0, 1, 0, 1), 0, kFps25, 0},
      {"the search gives up past 2^60", fast, kMax, kFps25, 0},
      {"the largest length", MakeClip(0, 1, 0, 1), kMax, kFps25, kMax},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.clip.SourceLengthForDuration(c.wanted, c.frameRate), c.expected) << c.name;
  }
}

TEST(ClipLengthTest, SetTimelineDurationMovesTheTailInTimelineTerms) {
  const struct {
    const char* name;
    bool reverse;
    bool keepHead;
    std::int64_t in;
    std::int64_t out;
  } cases[] = {
      {"forward keeps head", false, true, 10 * kFrame, 12 * kFrame},
      {"forward keeps tail", false, false, 18 * kFrame, 20 * kFrame},
      {"reversed keeps head", true, true, 18 * kFrame, 20 * kFrame},
      {"reversed keeps tail", true, false, 10 * kFrame, 12 * kFrame},
  };
  for (const auto& c : cases) {
    Clip clip = MakeClip(10 * kFrame, 20 * kFrame, 0, 10 * kFrame, {1, 1}, c.reverse);
    ASSERT_TRUE(clip.SetTimelineDuration(2 * kFrame, c.keepHead, kFps25)) << c.name;
    EXPECT_EQ(clip.sourceIn, c.in) << c.name;
    EXPECT_EQ(clip.sourceOut, c.out) << c.name;
    EXPECT_EQ(clip.timelineDuration, 2 * kFrame) << c.name;
  }
}

// Where no source length gives the wanted length exactly, the wanted length converted by the
// speed is taken, and the clip gets the length that gives.
TEST(ClipLengthTest, SetTimelineDurationConvertsDirectlyWhenNoLengthIsExact) {
  Clip clip = MakeClip(100, 200, 0, 300, {1, 3});
  clip.kind = ClipKind::Audio;
  ASSERT_TRUE(clip.SetTimelineDuration(4, true, kFps25));
  EXPECT_EQ(clip.sourceOut, 101);
  EXPECT_EQ(clip.timelineDuration, 3);

  // Half a frame of picture: half a frame of source, shown for the frame it starts.
  Clip picture = MakeClip(10 * kFrame, 20 * kFrame, 0, 10 * kFrame);
  ASSERT_TRUE(picture.SetTimelineDuration(kFrame / 2, false, kFps25));
  EXPECT_EQ(picture.sourceIn, 20 * kFrame - kFrame / 2);
  EXPECT_EQ(picture.sourceOut, 20 * kFrame);
  EXPECT_EQ(picture.timelineDuration, kFrame);

  // Within the wanted length instead: the longest that fits, and nothing below a frame.
  Clip within = MakeClip(10 * kFrame, 20 * kFrame, 0, 10 * kFrame);
  ASSERT_TRUE(within.SetTimelineDurationWithin(4 * kFrame + kFrame / 2, true, kFps25));
  EXPECT_EQ(within.sourceOut, 14 * kFrame);
  EXPECT_EQ(within.timelineDuration, 4 * kFrame);
  EXPECT_FALSE(within.SetTimelineDurationWithin(kFrame / 2, true, kFps25));
  EXPECT_EQ(within.timelineDuration, 4 * kFrame);
}

TEST(ClipLengthTest, SetTimelineDurationRefusesRangesOutsideTheTickRange) {
  const struct {
    const char* name;
    std::int64_t in;
    std::int64_t out;
    std::int64_t wanted;
    bool keepHead;
  } cases[] = {
      {"nothing wanted", 0, 10, 0, true},
      {"tail past the last tick", kMax - 5, kMax, 10, true},
      {"head before zero", 0, 5, 10, false},
      {"head before the first tick", kMin, kMin + 1, 10, false},
  };
  for (const auto& c : cases) {
    Clip clip = MakeClip(c.in, c.out, 0, 7);
    clip.kind = ClipKind::Audio;
    EXPECT_FALSE(clip.SetTimelineDuration(c.wanted, c.keepHead, kFps25)) << c.name;
    EXPECT_EQ(clip.sourceIn, c.in) << c.name;
    EXPECT_EQ(clip.sourceOut, c.out) << c.name;
    EXPECT_EQ(clip.timelineDuration, 7) << c.name;
  }
  Clip longest = MakeClip(0, 1, 0, 1);
  ASSERT_TRUE(longest.SetTimelineDuration(kMax, true, kFps25));
  EXPECT_EQ(longest.sourceOut, kMax);
  EXPECT_EQ(longest.timelineDuration, kMax);
}

TEST(ClipLengthTest, FitWithinDurationCutsTheTail) {
  Clip forward = MakeClip(0, 10 * kFrame, 0, 10 * kFrame);
  ASSERT_TRUE(forward.FitWithinDuration(4 * kFrame + 7, kFps25));
  EXPECT_EQ(forward.sourceOut, 4 * kFrame);
  EXPECT_EQ(forward.timelineDuration, 4 * kFrame);

  Clip reversed = MakeClip(0, 10 * kFrame, 0, 10 * kFrame, {1, 1}, true);
  ASSERT_TRUE(reversed.FitWithinDuration(4 * kFrame, kFps25));
  EXPECT_EQ(reversed.sourceIn, 6 * kFrame);
  EXPECT_EQ(reversed.sourceOut, 10 * kFrame);

  Clip fits = MakeClip(0, kFrame, 0, 1);
  EXPECT_TRUE(fits.FitWithinDuration(kMax, kFps25));
  EXPECT_EQ(fits.timelineDuration, kFrame);

  Clip tooShort = MakeClip(0, kFrame, 0, kFrame);
  EXPECT_FALSE(tooShort.FitWithinDuration(kFrame - 1, kFps25));
  EXPECT_FALSE(tooShort.FitWithinDuration(0, kFps25));
  EXPECT_EQ(tooShort.sourceOut, kFrame);

  Clip widest = MakeClip(kMin, kMax, 0, kMax);
  ASSERT_TRUE(widest.FitWithinDuration(kSecond, kFps25));
  EXPECT_EQ(widest.sourceOut, kMin + kSecond);
}

}  // namespace
}  // namespace rhv::project
