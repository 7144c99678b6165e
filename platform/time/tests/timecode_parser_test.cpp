#include "platform/time/timecode_parser.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "platform/testing/int64_range.h"
#include "platform/text/text_conversion.h"
#include "platform/time/tests/tick_units.h"
#include "platform/time/tick_math.h"
#include "platform/time/timecode.h"

namespace crl {
namespace {

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;
constexpr Rational kNtsc{30000, 1001};
constexpr Rational kPal{25, 1};

std::optional<int64_t> ParsedTimecode(std::u16string_view text, Rational rate) {
  int64_t out = 0;
  if (!ParseTimecode(text, rate, &out)) return std::nullopt;
  return out;
}

std::optional<int64_t> ParsedEntry(std::u16string_view text, Rational rate, int64_t current = 0) {
  int64_t out = 0;
  if (!ParseTimeEntry(text, rate, current, &out)) return std::nullopt;
  return out;
}

std::optional<int64_t> Frames(int64_t frames, Rational rate) {
  return FrameStartTicks(frames, rate);
}

struct ParseCase {
  std::u16string_view text;
  Rational rate;
  std::optional<int64_t> ticks;
};

TEST(ParseTimecodeTest, ReadsFieldsFromTheRight) {
  const ParseCase cases[] = {
      {u"00:01:00;02", kNtsc, Frames(1800, kNtsc)},
      {u"00:01:00:02", kNtsc, Frames(1802, kNtsc)},  // no ";": no drop correction
      {u"00:10:00;00", kNtsc, Frames(17982, kNtsc)},
      {u"01:00.00;00", kNtsc, Frames(107892, kNtsc)},
      {u"5000", kPal, Frames(5000, kPal)},
      {u"1000000", kPal, Frames(1000000, kPal)},
      {u"1:5", kPal, Frames(30, kPal)},
      {u"2.0.0", kPal, Frames(3000, kPal)},
      {u"01:02:03:04", kPal, Frames(93079, kPal)},
      {u"1000000:00:00:00", kPal, Frames(90000000000, kPal)},  // hours are not limited
      {u" \u00A0-00:00:01:00\t", kPal, Frames(-25, kPal)},
      {u"-0", kPal, 0},
      {u"00;00;01;00", kPal, Frames(25, kPal)},  // ";" at a rate without drop frame
      {u"00:00:60:00", kPal, std::nullopt},
      {u"00:60:00:00", kPal, std::nullopt},
      {u"00:00:00:30", {30, 1}, std::nullopt},
      {u"00:00:00:25", kPal, std::nullopt},
      {u"1:2:3:4:5", kPal, std::nullopt},
      {u"1::2", kPal, std::nullopt},
      {u":1", kPal, std::nullopt},
      {u"1:", kPal, std::nullopt},
      {u"1000001", kPal, std::nullopt},
      {u"99999999999999999999999", kPal, std::nullopt},
      {u"", kPal, std::nullopt},
      {u"   ", kPal, std::nullopt},
      {u"-", kPal, std::nullopt},
      {u"--1", kPal, std::nullopt},
      {u"+1", kPal, std::nullopt},
      {u"1 :2", kPal, std::nullopt},
      {u"\uFF11", kPal, std::nullopt},  // full-width digit
      {u"1:00", {0, 1}, std::nullopt},
      {u"1:00", {25, 0}, std::nullopt},
      {u"1:00", {-25, 1}, std::nullopt},  // no frames per timecode second
      // A million hours at a huge rate names a frame past the 64-bit range.
      {u"1000000:00:00:00", {kMax, 1}, std::nullopt},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParsedTimecode(c.text, c.rate), c.ticks)
        << platform::NarrowText(c.text) << " @ " << c.rate.num << "/" << c.rate.den;
  }
}

TEST(ParseTimecodeTest, FailsWithoutOutputAndLeavesItAloneOnFailure) {
  EXPECT_FALSE(ParseTimecode(u"00:00:01:00", kPal, nullptr));
  int64_t out = 42;
  EXPECT_FALSE(ParseTimecode(u"00:00:61:00", kPal, &out));
  EXPECT_EQ(out, 42);
}

TEST(ParseTimeEntryTest, ReadsEveryFormAUserMayType) {
  const int64_t now = 1000 * FrameDuration(kPal);
  const int64_t f = FrameDuration(kPal);
  const ParseCase cases[] = {
      {u"+10", kPal, now + 10 * f},
      {u"-10", kPal, now - 10 * f},
      {u" +0 ", kPal, now},
      {u".10", kPal, 10 * f},
      {u"10.", kPal, 10 * kT},
      {u"2..", kPal, 120 * kT},
      {u"1...", kPal, 3600 * kT},
      {u"1....", kPal, std::nullopt},
      {u"130", kPal, 55 * f},  // packed: 1 second and 30 frames, not limited
      {u"10000", kPal, 60 * kT},
      {u"1:00", kPal, 25 * f},
      {u"0100", kNtsc, Frames(30, kNtsc)},
      {u"00010002", kNtsc, Frames(1800, kNtsc)},  // drop-frame labels when they are valid
      {u"00010000", kNtsc, Frames(1798, kNtsc)},  // a dropped label reads as the frame before
      {u"00019900", kNtsc, Frames(1800 + 99 * 30, kNtsc)},  // 99 seconds: taken as written
      {u"1x", kPal, std::nullopt},
      {u"+", kPal, std::nullopt},
      {u"-", kPal, std::nullopt},
      {u"+1x", kPal, std::nullopt},
      {u"+-1", kPal, std::nullopt},
      {u"-1:00", kPal, -25 * f},  // has a separator: a timecode
      {u".", kPal, std::nullopt},
      {u"..5", kPal, std::nullopt},
      {u".5.", kPal, std::nullopt},
      {u"1.5.", kPal, std::nullopt},
      {u"...", kPal, std::nullopt},
      {u"1.2", kPal, Frames(27, kPal)},
      {u"", kPal, std::nullopt},
      {u"+10", {0, 1}, std::nullopt},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParsedEntry(c.text, c.rate, now), c.ticks)
        << platform::NarrowText(c.text) << " @ " << c.rate.num << "/" << c.rate.den;
  }
}

TEST(ParseTimeEntryTest, RefusesWhatDoesNotFitIn64Bits) {
  const ParseCase cases[] = {
      {u"+9223372036854775807", kPal, std::nullopt},  // ticks saturate
      {u"+9223372036854775808", kPal, std::nullopt},  // not a 64-bit count
      {u".9223372036854775807", kPal, std::nullopt},
      {u"9223372036854775807.", kPal, std::nullopt},
      {u"9223372036854775807...", {kMax, 1}, std::nullopt},
      {u"9223372036854775807", kPal, std::nullopt},
      {u"99999999999999999999", kPal, std::nullopt},
      {u"36310201.", {1, 1}, 36310201 * kT},
      {u"36310202.", {1, 1}, std::nullopt},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParsedEntry(c.text, c.rate), c.ticks)
        << platform::NarrowText(c.text) << " @ " << c.rate.num << "/" << c.rate.den;
  }
  EXPECT_EQ(ParsedEntry(u"+1", kPal, kMax - 1), std::nullopt);
  EXPECT_EQ(ParsedEntry(u"-1", kPal, kMin + 1), std::nullopt);
  EXPECT_EQ(ParsedEntry(u"-0", kPal, kMin), kMin);
  EXPECT_FALSE(ParseTimeEntry(u"+1", kPal, 0, nullptr));
  int64_t out = 42;
  EXPECT_FALSE(ParseTimeEntry(u"+1x", kPal, 0, &out));
  EXPECT_EQ(out, 42);
}

// Timecode text must read back as the frame it was made from, at every rate the editor
// offers, on both sides of zero, and in its compact form.
TEST(TimecodeRoundTripTest, TextReadsBackAsTheSameFrame) {
  const Rational rates[] = {{24, 1}, {25, 1},  {30, 1},       {48, 1},       {50, 1},
                            {60, 1}, {120, 1}, {24000, 1001}, {30000, 1001}, {60000, 1001}};
  const int64_t frames[] = {0,       1,        2,         3,      23,    24,     29,     30,
                            59,      60,       1798,      1799,   1800,  1801,   1802,   3596,
                            3597,    3598,     3599,      3600,   3601,  17981,  17982,  17983,
                            19781,   19782,    35963,     35964,  35965, 107891, 107892, 215784,
                            1000000, 10000000, 300000000, 2591999};
  for (const Rational& rate : rates) {
    for (const int64_t frame : frames) {
      for (const int64_t signedFrame : {frame, -frame}) {
        const int64_t ticks = FrameStartTicks(signedFrame, rate);
        const Timecode timecode = TimecodeFromTicks(ticks, rate);
        for (const std::u16string& text :
             {FormatTimecode(timecode), FormatTimecodeCompact(timecode)}) {
          EXPECT_EQ(ParsedTimecode(text, rate), ticks)
              << platform::NarrowText(text) << " @ " << rate.num << "/" << rate.den;
          EXPECT_EQ(ParsedEntry(text, rate), ticks) << platform::NarrowText(text);
        }
      }
    }
  }
}

TEST(TimecodeRoundTripTest, EveryDropFrameLabelOfTwentyMinutes) {
  for (const Rational rate : {kNtsc, Rational{60000, 1001}}) {
    const int64_t fps = TimecodeFramesPerSecond(rate);
    const int64_t count = 2 * (600 * fps - 9 * (fps / 15));
    std::u16string previous;
    for (int64_t frame = 0; frame < count; ++frame) {
      const int64_t ticks = FrameStartTicks(frame, rate);
      const Timecode timecode = TimecodeFromTicks(ticks, rate);
      ASSERT_TRUE(timecode.dropFrame);
      // The skipped labels never appear.
      if (timecode.seconds == 0 && timecode.minutes % 10 != 0) {
        ASSERT_GE(timecode.frames, fps / 15) << frame;
      }
      const std::u16string text = FormatTimecode(timecode);
      ASSERT_LT(previous, text) << frame;  // labels only go forward
      ASSERT_EQ(ParsedTimecode(text, rate), ticks) << platform::NarrowText(text);
      previous = text;
    }
  }
}

}  // namespace
}  // namespace crl
