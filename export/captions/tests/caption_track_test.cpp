#include "export/captions/caption_track.h"
#include "platform/testing/int64_range.h"
#include "platform/time/rational.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace rhv::exporting {
namespace {

using ::testing::ElementsAre;


TEST(CaptionTrackTest, ClipKeepsTheRangeShiftedAndTheTrackOrder) {
  const CaptionTrack track{{
      {15 * crl::kTicksPerSecond, 30 * crl::kTicksPerSecond, u"straddles the end"},
      {8 * crl::kTicksPerSecond, 12 * crl::kTicksPerSecond, u"straddles the start"},
      {20 * crl::kTicksPerSecond, 25 * crl::kTicksPerSecond, u"after"},
      {5 * crl::kTicksPerSecond, 10 * crl::kTicksPerSecond, u"before"},
      {11 * crl::kTicksPerSecond, 13 * crl::kTicksPerSecond, u"inside"},
  }};
  EXPECT_THAT(ClipCaptionTrack(track, 10 * crl::kTicksPerSecond, 20 * crl::kTicksPerSecond),
              ElementsAre(CaptionCue{5 * crl::kTicksPerSecond, 10 * crl::kTicksPerSecond, u"straddles the end"},
                          CaptionCue{0, 2 * crl::kTicksPerSecond, u"straddles the start"},
                          CaptionCue{1 * crl::kTicksPerSecond, 3 * crl::kTicksPerSecond, u"inside"}));
}

TEST(CaptionTrackTest, ClipSaturatesARangeWiderThanSixtyFourBits) {
  using crl::platform::testing::kMin;
  using crl::platform::testing::kMax;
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
