#include "platform/time/timecode.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/testing/int64_range.h"
#include "platform/time/tests/tick_units.h"
#include "platform/time/tick_math.h"

namespace crl {
namespace {

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

TEST(IsDropFrameRateTest, MatchesTheNtscRatesInAnyForm) {
  struct Case {
    Rational rate;
    bool drop;
  };
  const Case cases[] = {
      {{30000, 1001}, true},   {{60000, 1001}, true},  {{60000, 2002}, true},
      {{-30000, -1001}, true}, {{24000, 1001}, false}, {{-30000, 1001}, false},
      {{30000, -1001}, false}, {{30, 1}, false},       {{30000, 0}, false},
      {{0, 1001}, false},      {{kMin, kMin}, false},  {{kMin, 1001}, false},
      {{120000, 1001}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsDropFrameRate(c.rate), c.drop) << c.rate.num << "/" << c.rate.den;
  }
}

struct TimecodeCase {
  int64_t frame;
  Rational rate;
  Timecode timecode;
  std::u16string_view text;
  std::u16string_view compact;
};

TEST(TimecodeFromTicksTest, CountsFramesAndDropFrameLabels) {
  const Rational ntsc{30000, 1001};
  const Rational ntsc60{60000, 1001};
  const TimecodeCase cases[] = {
      {0, ntsc, {0, 0, 0, 0, false, true}, u"00:00:00;00", u"00;00"},
      {2, ntsc, {0, 0, 0, 2, false, true}, u"00:00:00;02", u"00;02"},
      {1799, ntsc, {0, 0, 59, 29, false, true}, u"00:00:59;29", u"59;29"},
      {1800, ntsc, {0, 1, 0, 2, false, true}, u"00:01:00;02", u"01:00;02"},
      {3597, ntsc, {0, 1, 59, 29, false, true}, u"00:01:59;29", u"01:59;29"},
      {3598, ntsc, {0, 2, 0, 2, false, true}, u"00:02:00;02", u"02:00;02"},
      {17981, ntsc, {0, 9, 59, 29, false, true}, u"00:09:59;29", u"09:59;29"},
      {17982, ntsc, {0, 10, 0, 0, false, true}, u"00:10:00;00", u"10:00;00"},
      {19782, ntsc, {0, 11, 0, 2, false, true}, u"00:11:00;02", u"11:00;02"},
      {107892, ntsc, {1, 0, 0, 0, false, true}, u"01:00:00;00", u"01:00:00;00"},
      {3599, ntsc60, {0, 0, 59, 59, false, true}, u"00:00:59;59", u"59;59"},
      {3600, ntsc60, {0, 1, 0, 4, false, true}, u"00:01:00;04", u"01:00;04"},
      {35964, ntsc60, {0, 10, 0, 0, false, true}, u"00:10:00;00", u"10:00;00"},
      {90000, {25, 1}, {1, 0, 0, 0, false, false}, u"01:00:00:00", u"01:00:00:00"},
      {93079, {25, 1}, {1, 2, 3, 4, false, false}, u"01:02:03:04", u"01:02:03:04"},
      {1801, {30, 1}, {0, 1, 0, 1, false, false}, u"00:01:00:01", u"01:00:01"},
      {24, {24000, 1001}, {0, 0, 1, 0, false, false}, u"00:00:01:00", u"01:00"},
      {-1, {25, 1}, {0, 0, 0, 1, true, false}, u"-00:00:00:01", u"-00:01"},
      {-1800, ntsc, {0, 1, 0, 2, true, true}, u"-00:01:00;02", u"-01:00;02"},
      {9000000, {25, 1}, {100, 0, 0, 0, false, false}, u"100:00:00:00", u"100:00:00:00"},
  };
  for (const TimecodeCase& c : cases) {
    const int64_t ticks = FrameStartTicks(c.frame, c.rate);
    const Timecode timecode = TimecodeFromTicks(ticks, c.rate);
    EXPECT_EQ(timecode, c.timecode) << c.frame << " @ " << c.rate.num << "/" << c.rate.den;
    EXPECT_EQ(FormatTimecode(timecode), c.text) << c.frame;
    EXPECT_EQ(FormatTimecodeCompact(timecode), c.compact) << c.frame;
  }
}

TEST(TimecodeFromTicksTest, TimesInsideAFrameShowThatFrame) {
  const int64_t f = FrameDuration({25, 1});
  EXPECT_EQ(TimecodeFromTicks(5 * f + f - 1, {25, 1}).frames, 5);
  // Negative times count their magnitude: just before zero is still frame 0.
  const Timecode justBefore = TimecodeFromTicks(-1, {25, 1});
  EXPECT_TRUE(justBefore.negative);
  EXPECT_EQ(justBefore.frames, 0);
}

TEST(TimecodeFromTicksTest, HandlesTheEndsOfTheRangeAndOddRates) {
  EXPECT_EQ(TimecodeFromTicks(kMin, {30000, 1001}), (Timecode{10086, 10, 37, 10, true, true}));
  const Timecode latest = TimecodeFromTicks(kMax, {25, 1});
  EXPECT_EQ(latest.hours, 10086);
  EXPECT_FALSE(latest.negative);

  EXPECT_EQ(TimecodeFromTicks(kT, {0, 1}), Timecode{});
  EXPECT_EQ(TimecodeFromTicks(kT, {25, 0}), Timecode{});
  // A negative rate keeps its flags but counts nothing.
  EXPECT_EQ(TimecodeFromTicks(-kT, {-25, 1}), (Timecode{0, 0, 0, 0, true, false}));
  // Frames too short to measure: nothing counted.
  EXPECT_EQ(TimecodeFromTicks(kMax, {kMax, 1}), Timecode{});
  // A rate beyond two billion frames a second: the frame field saturates.
  const Timecode absurd = TimecodeFromTicks(kMax, {kT / 3, 1});
  EXPECT_EQ(absurd.hours, 10086);
  EXPECT_EQ(absurd.frames, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(TimecodeFromTicks(kMax - 1, {kT, 1}).frames, std::numeric_limits<int32_t>::max());
}

TEST(FormatTimecodeTest, WritesFieldsLikePrintf) {
  EXPECT_EQ(FormatTimecode({-1, 2, 3, 4, false, false}), u"-1:02:03:04");
  EXPECT_EQ(FormatTimecode({0, 0, 0, -12, true, true}), u"-00:00:00;-12");
  EXPECT_EQ(FormatTimecode({std::numeric_limits<int32_t>::min(), 0, 0, 0, false, false}),
            u"-2147483648:00:00:00");
  EXPECT_EQ(FormatTimecodeCompact({0, 0, 0, 0, true, false}), u"-00:00");
}

TEST(FormatDurationTest, TruncatesToWholeSeconds) {
  struct Case {
    int64_t ticks;
    std::u16string_view text;
  };
  const Case cases[] = {
      {0, u"0:00"},
      {-90 * kT, u"-1:30"},
      {3600 * kT, u"1:00:00"},
      {3600 * kT - 1, u"59:59"},
      {59 * kT + kT * 9 / 10, u"0:59"},
      {-1, u"-0:00"},
      {(36 * 3600 + 62) * kT, u"36:01:02"},
      {kMax, u"10086:10:01"},
      {kMin, u"-10086:10:01"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatDuration(c.ticks), c.text) << c.ticks;
}

}  // namespace
}  // namespace crl
