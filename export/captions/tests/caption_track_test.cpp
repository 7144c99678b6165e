#include "export/captions/caption_track.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace rhv::exporting {
namespace {

using ::testing::ElementsAre;

constexpr int64_t kSecond = 254016000000;

TEST(CaptionTrackTest, ClipKeepsTheRangeShiftedAndTheTrackOrder) {
  const CaptionTrack track{{
      {15 * kSecond, 30 * kSecond, u"straddles the end"},
      {8 * kSecond, 12 * kSecond, u"straddles the start"},
      {20 * kSecond, 25 * kSecond, u"after"},
      {5 * kSecond, 10 * kSecond, u"before"},
      {11 * kSecond, 13 * kSecond, u"inside"},
  }};
  EXPECT_THAT(ClipCaptionTrack(track, 10 * kSecond, 20 * kSecond),
              ElementsAre(CaptionCue{5 * kSecond, 10 * kSecond, u"straddles the end"},
                          CaptionCue{0, 2 * kSecond, u"straddles the start"},
                          CaptionCue{1 * kSecond, 3 * kSecond, u"inside"}));
}

TEST(CaptionTrackTest, ClipSaturatesARangeWiderThanSixtyFourBits) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const CaptionTrack track{{{-10, 10, u"around zero"}, {kMin, kMin + 5, u"first"}}};
  EXPECT_THAT(ClipCaptionTrack(track, kMin, kMax),
              ElementsAre(CaptionCue{kMax - 9, kMax, u"around zero"}, CaptionCue{0, 5, u"first"}));
}

TEST(CaptionTrackTest, TextAtJoinsActiveCuesUntilALaterStart) {
  const CaptionTrack track{{
      {0, 10, u"a"},
      {5, 20, u"b"},
      {10, 15, u"c"},
      {30, 40, u"d"},
  }};
  EXPECT_EQ(CaptionTextAt(track, 0), u"a");
  EXPECT_EQ(CaptionTextAt(track, 7), u"a\nb");
  EXPECT_EQ(CaptionTextAt(track, 10), u"b\nc");
  EXPECT_EQ(CaptionTextAt(track, 25), u"");
  EXPECT_EQ(CaptionTextAt(track, -1), u"");
  // The walk stops at the first later start, so an unsorted cue behind it is not seen.
  const CaptionTrack unsorted{{{50, 60, u"late"}, {0, 100, u"early"}}};
  EXPECT_EQ(CaptionTextAt(unsorted, 10), u"");
}

}  // namespace
}  // namespace rhv::exporting
